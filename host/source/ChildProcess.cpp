#include "ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

extern char** environ;

namespace grundmoor::testhost {

pid_t startChildProcess (std::vector<std::string> args, const std::vector<std::string>* environment, int fd3)
{
	// Everything the child needs is made before fork: only async-signal-safe calls after it.
	std::vector<char*> argv;
	for (auto& a : args)
		argv.push_back (a.data ());
	argv.push_back (nullptr);
	std::vector<std::string> env = environment ? *environment : std::vector<std::string> {};
	std::vector<char*> envp;
	for (auto& e : env)
		envp.push_back (e.data ());
	envp.push_back (nullptr);
	char** childEnvironment = environment ? envp.data () : environ;
	const pid_t parent = getpid ();

	const pid_t pid = fork ();
	if (pid != 0)
		return pid;
	prctl (PR_SET_PDEATHSIG, SIGTERM); // it goes when this process does
	if (getppid () != parent)
		_exit (127);
	if (fd3 >= 0)
		dup2 (fd3, 3); // dup2 clears close-on-exec on the copy
	const int null = open ("/dev/null", O_RDWR);
	if (null >= 0)
	{
		dup2 (null, 0);
		dup2 (null, 1);
		dup2 (null, 2);
	}
	execve (argv[0], argv.data (), childEnvironment);
	_exit (127);
}

} // namespace grundmoor::testhost
