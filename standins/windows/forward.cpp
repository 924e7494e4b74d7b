// libugopenint.dll holds no code of its own: its exports forward to the
// stand-in libufun.dll, where the scripted host keeps its one record.
