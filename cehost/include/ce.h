// All platform services of the handheld that cehost provides.
#pragma once

#include "ce_types.h"
#include "ce_kernel.h"
#include "ce_registry.h"
#include "ce_window.h"

// The program's entry point, written by the program; cehost's main() calls it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR command_line, int show);
