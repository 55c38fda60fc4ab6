// URL bases and relative links, and file names taken from URLs.
#pragma once

#include "cstr.h"

// The text after "http://" or "https://" (either case), else the URL itself.
const char *SkipUrlScheme(const char *url);

// The folder part of an http or https URL, for resolving relative links: without query and last
// segment (the host keeps its port and credentials), always ending with '/'. base is untouched for other URLs.
void SplitUrlBase(const Cstr_c &url, Cstr_c &base);

// Makes link absolute against a base made by SplitUrlBase ("/x", "../x" and "x" forms);
// absolute http and https links stay as they are.
void ResolveRelativeUrl(const Cstr_c &base, Cstr_c &link);

// The last path segment before any '?', with characters that a file name cannot hold as '_'.
void FileNameFromUrl(Cstr_c &out, const char *url);
