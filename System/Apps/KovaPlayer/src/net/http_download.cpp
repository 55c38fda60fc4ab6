/*
 * Manages the file that a download is written to. OpenDownload opens the file and records its
 * path. The download then ends with FinishDownload, which keeps the file and moves the path to
 * finished, or with DiscardDownload, which deletes the file. A non-empty path marks an unfinished
 * file, and DeriveDownloadPath builds a name in DOWNLOAD_FOLDER from the request path and the
 * media type.
 */
#include "http_download.h"

#include "file_names.h"

const char16_t DOWNLOAD_FOLDER[] = u"Kova\\tmp\\";

bool OpenDownload(S_http_download &download, const Cstr_w &path) {
    DiscardDownload(download);
    if (!download.file.Open(path.Chars(), FILE_WRITE))
        return false;
    download.path = path;
    return true;
}

void DiscardDownload(S_http_download &download) {
    // No path means there is no unfinished file, so nothing is deleted.
    if (!download.path.Length())
        return;
    download.file.CloseUnwritten();
    C_file::Delete(download.path.Chars());
    download.path.Clear();
}

bool FinishDownload(S_http_download &download) {
    if (!download.file.IsOpen() || download.file.Flush() != FILE_OK) {
        DiscardDownload(download);
        return false;
    }
    download.file.Close();
    download.finished = download.path;
    download.path.Clear();
    return true;
}

template <class T>
static bool IsLettersOnly(const T *text) {
    // Empty text fails, so an empty extension falls through to the next choice.
    if (!*text)
        return false;
    for (; *text; ++text)
        if (!((*text >= 'a' && *text <= 'z') || (*text >= 'A' && *text <= 'Z')))
            return false;
    return true;
}

static bool IsNameChar(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool DeriveDownloadPath(const char *request_path, const Cstr_c &subtype, Cstr_w &out) {
    Cstr_w path;
    path.AssignNarrow(request_path);
    Cstr_w extension;
    const char16_t *found = FindExtension(path.Chars());
    // Only letters: a media type or a path must not lead the file out of its folder.
    if (found && IsLettersOnly(found))
        extension = found;
    else if (IsLettersOnly(subtype.Chars()))
        extension.AssignNarrow(subtype.Chars());
    else
        extension = u"att";

    // The last segment: FindLast gives -1 when there is no '/', and the +1 then takes the whole
    // path. "/a/song.x.mp3" gives "song".
    Cstr_w name = path.From(uint32_t(path.FindLast(u'/') + 1));
    int dot = name.Find(u'.');
    if (dot >= 0)
        name = name.Left(uint32_t(dot));
    for (uint32_t i = 0; i < name.Length(); ++i) {
        if (!IsNameChar(name[i])) {
            name.Clear();
            break;
        }
    }
    if (!MakeDownloadName(Cstr_w(DOWNLOAD_FOLDER), name, extension))
        return false;
    out.Clear();
    out << DOWNLOAD_FOLDER << name;
    return true;
}
