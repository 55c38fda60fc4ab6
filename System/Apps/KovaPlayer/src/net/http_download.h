// The file a download is written to, and the name it gets when the owner chose none.
#pragma once

#include "cstr.h"
#include "file.h"

struct S_http_download {
    C_file file;
    Cstr_w path;       // remembered while the file belongs to an unfinished download
    Cstr_w finished;   // the path of the last download that finished (the file stays)
};

// The folder of downloads without a chosen name (under the program folder).
extern const char16_t DOWNLOAD_FOLDER[];

// DiscardDownload, then opens the path for writing and remembers it.
bool OpenDownload(S_http_download &download, const Cstr_w &path);
// When a path is remembered: closes the file and deletes it.
void DiscardDownload(S_http_download &download);
// Flushes and closes the file, which stays; false (the file then removed) when a write fails.
bool FinishDownload(S_http_download &download);

// A free path in DOWNLOAD_FOLDER for the request path: its last segment up to the first '.'
// (letters, digits and '_' only, else a random name) with the path's extension, or else the
// media subtype, or "att" (either only when it is letters a-z and A-Z).
bool DeriveDownloadPath(const char *request_path, const Cstr_c &subtype, Cstr_w &out);
