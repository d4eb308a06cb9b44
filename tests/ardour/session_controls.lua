-- For ardour-lua (Ardour's headless Lua session tool), on the Dummy backend.
-- MODE=create: a new session SESSION_DIR/SESSION_NAME with one MIDI track whose instrument is the
-- VST 3 plug-in PLUGIN_ID from PLUGIN_DIR, inserted as Ardour's "Add Track" does; prints every
-- control, then saves the session. MODE=reload: opens that session and prints every control.
-- Printed: one "control <n> <value> <default> <label>" line per control, "controls <count>", and
-- "saved" after a save.

local mode = os.getenv("MODE")
local dir, name = os.getenv("SESSION_DIR"), os.getenv("SESSION_NAME")

ARDOUR.config():set_hide_dummy_backend(false)
ARDOUR.config():set_plugin_path_vst3(os.getenv("PLUGIN_DIR"))
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no Dummy backend")
backend:set_device_name("Silence")
backend:set_sample_rate(48000)
assert(AudioEngine:start(false) == 0, "the engine did not start")

local instrument
if mode == "create" then
  assert(create_session(dir, name, 48000), "no session created")
  local info
  for p in ARDOUR.LuaAPI.list_plugins():iter() do
    if p.type == ARDOUR.PluginType.VST3 and p.unique_id == os.getenv("PLUGIN_ID") then info = p end
  end
  assert(info, "the plug-in was not found")
  local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), false, info, nil, nil, 1, "Kick",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  assert(tracks:size() == 1, "no track")
  instrument = tracks:front():the_instrument()
elseif mode == "reload" then
  assert(load_session(dir, name), "the session did not load")
  local route = Session:route_by_name("Kick")
  assert(not route:isnil(), "the track is missing")
  instrument = route:the_instrument()
else
  error("MODE must be create or reload")
end
assert(not instrument:isnil(), "no instrument on the track")

-- Let the engine run the instrument for a few cycles.
ARDOUR.LuaAPI.usleep(200000)

local plugin = instrument:to_insert():plugin(0)
local n = 0
for j = 0, plugin:parameter_count() - 1 do
  if plugin:parameter_is_control(j) and plugin:parameter_is_input(j) then
    local _, _, descriptor = ARDOUR.LuaAPI.plugin_automation(instrument, n)
    print(string.format("control %d %.17g %.17g %s", n, ARDOUR.LuaAPI.get_processor_param(instrument, n, true),
      descriptor.normal, plugin:parameter_label(j)))
    n = n + 1
  end
end
print("controls " .. n)

if mode == "create" then
  assert(Session:save_state("", false, false, false, false, false) == 0, "the session was not saved")
  print("saved")
end
close_session()
