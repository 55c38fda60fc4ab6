// The build products a test program copies, loads, runs or reads (the player, the decoder
// libraries, "QMT.dta", the tools, the session programs), named by the CMake targets that make
// them. The test file lists them on a line "KOVA_TEST_USES <target>..."; kova_add_tests
// (cmake/kova.cmake) builds them before the test program and gives it each one's path as
// KOVA_PRODUCT_<target>. A product the file does not list does not compile ("KOVA_PRODUCT_<target>
// was not declared"), so that building one test target never leaves it a stale or missing copy.
#pragma once

// The host path of the product that <target> makes, a string literal.
#define KOVA_PRODUCT(target) KOVA_PRODUCT_##target

// "KOVA_PRODUCT_<target>='<path>' ", for a test script that the test starts: the scripts take the
// products' paths from these variables, and from the build folder when run by hand.
#define KOVA_PRODUCT_ENV(target) "KOVA_PRODUCT_" #target "='" KOVA_PRODUCT(target) "' "
