// Linked into the tools in sanitizer builds only. The libraries a bundle brings in (cairo, pixman,
// fontconfig) keep what they allocate at load or in their caches until the process ends; unloaded
// with the bundle at the end of a run, the leak checker reports that memory and would answer with
// its own exit status instead of the tool's. The report is still written; the status stays the
// tool's. The module's own leaks are checked inside the test programs, which keep those libraries.
extern "C" const char* __lsan_default_options();

extern "C" const char* __lsan_default_options()
{
	return "exitcode=0";
}
