// The player's process entry lives in cehost_main (it sets up the emulated device and calls
// WinMain); this file only gives the executable a translation unit of its own.
