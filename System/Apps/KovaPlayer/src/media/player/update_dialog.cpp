#include "update_dialog.h"

#include "date_time.h"
#include "language_text_ids.h"
#include "file.h"
#include "str_utils.h"
#include "rich_text_codes.h"
#include "text_tokens.h"
#include "widgets.h"

namespace {

const char UPDATE_URL[] = "http://%/internal/check_update.php?app=%&pl=%";
const char UPDATE_APP[] = "kova";
const char UPDATE_PLATFORM[] = "ppc";
// Set while an automatic check is due; a check that got an answer clears it.
const int32_t FLAG_UPDATE_DUE = 0x1000;
const uint32_t ANSWER_LINE_BYTES = 512;
const uint32_t VERSION_COLOUR = 0xff000040;
const uint32_t NOTES_COLOUR = 0xff000000;

// Letters, digits, '-' and '.', then at most a ':' with a port: nothing that could carry the
// request elsewhere or change its path.
bool IsPlainHost(const Cstr_c &host)
{
    const char *p = host.Chars();
    if (!*p)
        return false;
    for (; *p && *p != ':'; p++) {
        char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    }
    if (*p == ':') {
        if (!p[1])
            return false;
        for (p++; *p; p++)
            if (*p < '0' || *p > '9')
                return false;
    }
    return true;
}

// The service's text is shown as text: control bytes (the rich-text codes among them) are
// dropped, a tab becomes a blank.
template <class T_put>
void PutServerText(const char *text, T_put put)
{
    for (; *text; text++) {
        uint8_t c = uint8_t(*text);
        if (c == '\t')
            c = ' ';
        if (c >= 32)
            put(char16_t(c));
    }
}

// One answer line of at most 511 bytes; the rest of a longer line is skipped, so that it is never
// read as lines of its own. False at the end of the answer.
bool ReadAnswerLine(C_file &file, char (&line)[ANSWER_LINE_BYTES])
{
    if (file.AtEnd())
        return false;
    file.ReadLine(line, ANSWER_LINE_BYTES);
    if (StrLen(line) == ANSWER_LINE_BYTES - 1) {
        char rest[ANSWER_LINE_BYTES];
        do {
            file.ReadLine(rest, ANSWER_LINE_BYTES);
        } while (StrLen(rest) == ANSWER_LINE_BYTES - 1 && !file.AtEnd());
    }
    return true;
}

// Every way out of the answer: the file closed and deleted, no partial download kept, the
// connection released.
void EndAnswer(C_update_dialog &dialog, C_file &file, const Cstr_w &path)
{
    file.Close();
    DiscardDownload(dialog.transfer.download);
    Cstr_w answer = path;
    dialog.transfer.download.finished.Clear();
    if (answer.Length())
        C_file::Delete(answer.Chars());
    dialog.transfer.connection = nullptr;
}

void WriteVersionLine(int32_t major, int32_t minor, const char *notes, C_rich_stream &out, S_text_style &current)
{
    S_text_style version = current, body = current;
    version.font_index = body.font_index = 1;
    version.flags = TEXT_BOLD;
    version.colour = VERSION_COLOUR;
    body.flags = TEXT_ITALIC;
    body.colour = NOTES_COLOUR;
    WriteStyleChange(current, version, out);
    Cstr_c number;
    number.Format("%.#02% ") << major << minor;
    for (const char *p = number.Chars(); *p; p++)
        WriteRichChar(out, char16_t(uint8_t(*p)));
    WriteStyleChange(current, body, out);
    SkipSpaces(notes);
    PutServerText(notes, [&out](char16_t c) { WriteRichChar(out, c); });
    WriteRichChar(out, u'\n');
}

// One number of a version line: decimal digits (after the blanks and '+' that a number may
// start with) whose value is at most limit; false for anything else, a sign or an overflow
// among it, so that a line whose numbers do not fit is refused rather than read wrapped.
bool ParseVersionNumber(const char *&cursor, int32_t limit, int32_t &value)
{
    const char *p = cursor;
    while (*p == ' ' || *p == '\t' || *p == '+')
        p++;
    if (*p < '0' || *p > '9')
        return false;
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (*p - '0');
        if (v > limit)
            return false;
    }
    value = int32_t(v);
    cursor = p;
    return true;
}

// "major.minor" as major x 256 + minor: the minor number fits its byte and the sum a signed
// 32-bit value.
const int32_t MAX_MINOR = 255;
const int32_t MAX_MAJOR = (0x7FFFFFFF - MAX_MINOR) / 256;

bool ParseVersion(const char *&cursor, int32_t &major, int32_t &minor)
{
    const char *p = cursor;
    if (!ParseVersionNumber(p, MAX_MAJOR, major) || *p != '.')
        return false;
    p++;
    if (!ParseVersionNumber(p, MAX_MINOR, minor))
        return false;
    cursor = p;
    return true;
}

// The first line of the about text: the program's name and version.
Cstr_w ProgramHeading(C_ui_application &application)
{
    Cstr_w about = application.Text(TEXT_ABOUT_TEXT);
    int32_t bar = about.Find(u'|');
    return bar >= 0 ? about.Left(uint32_t(bar)) : about;
}

}  // namespace

C_update_dialog::C_update_dialog(C_window *parent_window, C_ui_application &owner, const char *service_host)
    : C_window(parent_window, nullptr, nullptr, nullptr, nullptr, nullptr), application(owner), net(owner),
      host(service_host)
{
    // Events of the transfer's connections come back with the window.
    transfer.user = static_cast<C_window *>(this);
    layout = [](C_window &w) { LayOutUpdateDialog(static_cast<C_update_dialog &>(w)); };
    paint = [](C_window &w) { PaintUpdateDialog(static_cast<C_update_dialog &>(w)); };
    input = [](C_window &w, S_input_event &event, uint8_t &redraw) {
        return UpdateDialogInput(static_cast<C_update_dialog &>(w), event, redraw);
    };
    network = [](C_window &w, int32_t event, C_connection *connection, uint8_t &redraw) {
        OnUpdateNetEvent(static_cast<C_update_dialog &>(w), event, connection, redraw);
    };
}

C_update_dialog::~C_update_dialog()
{
    // A finished answer that was not read yet goes too.
    if (transfer.download.finished.Length())
        C_file::Delete(transfer.download.finished.Chars());
}

C_update_dialog *StartUpdateCheck(C_ui_application &application, const char *host)
{
    C_update_dialog *dialog = OpenUpdateDialog(application, host);
    dialog->user_initiated = 1;
    CheckForUpdate(*dialog);
    return dialog;
}

C_update_dialog *OpenUpdateDialog(C_ui_application &application, const char *host)
{
    C_update_dialog *dialog = new C_update_dialog(application.GetTopWindow(), application, host);
    dialog->layout(*dialog);
    application.PushWindow(dialog, true);
    return dialog;
}

void CheckForUpdate(C_update_dialog &dialog)
{
    Cstr_c url;
    url.Format(UPDATE_URL) << dialog.host << Cstr_c(UPDATE_APP) << Cstr_c(UPDATE_PLATFORM);
    if (!IsPlainHost(dialog.host) || !BeginUpdateDownload(dialog, url)) {
        dialog.state = UPDATE_IDLE;
        dialog.application.ShowError(TEXT_CONNECTION_ERROR, u"");
        return;
    }
    dialog.state = UPDATE_CHECKING;
}

bool BeginUpdateDownload(C_update_dialog &dialog, const Cstr_c &url)
{
    // Without the socket manager there is nothing to connect with.
    if (!dialog.net.GetNetManager())
        return false;
    Cstr_c copy = url;
    // The connect and the header each take the connection time-out at most: the check as a whole
    // (redirects and the answer's body included) ends within twice that.
    dialog.transfer.time_limit = 2 * dialog.net.GetNetManager()->GetDefaultTimeout();
    if (!HttpBegin(dialog.net, dialog.transfer, copy.Chars(), nullptr, dialog.transfer.user))
        return false;
    dialog.transfer.expected = 1;
    dialog.transfer.received = 0;
    return true;
}

void OnUpdateNetEvent(C_update_dialog &dialog, int32_t event, C_connection *connection, uint8_t &redraw)
{
    (void)event;
    (void)connection;
    if (dialog.state != UPDATE_CHECKING && dialog.state != UPDATE_DOWNLOADING_PACKAGE)
        return;
    bool changed = false;
    int32_t r = HttpStep(dialog.net, dialog.transfer, changed);
    if (changed)
        redraw = 1;
    switch (r) {
    case HTTP_RESULT_IDLE:
    case HTTP_RESULT_ERROR:
    case HTTP_RESULT_STATUS: {
        DiscardDownload(dialog.transfer.download);
        dialog.transfer.connection = nullptr;
        dialog.state = dialog.state == UPDATE_CHECKING ? UPDATE_IDLE : UPDATE_ANSWER_SHOWN;
        // A connection failure names its cause (the connection's time-out among them).
        Cstr_w detail;
        if (r == HTTP_RESULT_ERROR && dialog.transfer.error_text.Length())
            HttpErrorText(dialog.net, detail, dialog.transfer.error_text);
        dialog.application.ShowError(r == HTTP_RESULT_STATUS ? TEXT_SERVER_ERROR : TEXT_CONNECTION_ERROR,
                                     detail.Chars());
        break;
    }
    case HTTP_RESULT_COMPLETE: {
        Cstr_w path = dialog.transfer.download.finished;
        ProcessUpdateAnswer(dialog, path);
        redraw = 1;
        break;
    }
    default:
        break;
    }
}

bool ProcessUpdateAnswer(C_update_dialog &dialog, const Cstr_w &path)
{
    C_ui_application &application = dialog.application;
    C_file file;
    if (dialog.state == UPDATE_DOWNLOADING_PACKAGE) {
        // A package that came over plain HTTP is never opened or run, nor kept: the answer list
        // says where the new version can be found.
        EndAnswer(dialog, file, path);
        dialog.state = UPDATE_ANSWER_SHOWN;
        return false;
    }
    if (!file.Open(path.Chars(), FILE_READ)) {
        EndAnswer(dialog, file, path);
        dialog.state = UPDATE_IDLE;
        return false;
    }
    S_date_time now;
    now.SetNow();
    application.settings->last_auto_update = int32_t(now.total_seconds);
    application.settings->flags &= ~FLAG_UPDATE_DUE;
    application.SaveSettings();

    C_rich_stream stream;
    S_text_style current;
    current.Reset();
    char line[ANSWER_LINE_BYTES];
    while (ReadAnswerLine(file, line)) {
        const char *p = line;
        if (MatchKeyword(p, "err:", true, true)) {
            Cstr_w server;
            PutServerText(p, [&server](char16_t c) { server << c; });
            Cstr_w message;
            message.Format(u"Internal server error %.\nPlease try again later.") << server;
            EndAnswer(dialog, file, path);
            dialog.state = UPDATE_IDLE;
            application.ShowError(TEXT_CONNECTION_ERROR, message.Chars());
            return false;
        }
        if (!*p || *p == ';')
            continue;
        int32_t major = 0, minor = 0;
        if (!ParseVersion(p, major, minor))
            continue;
        dialog.latest_version = major * 256 + minor;
        bool newer = major >= 1 || (major == 0 && minor > UPDATE_OWN_VERSION);
        if (newer || dialog.show_all)
            WriteVersionLine(major, minor, p, stream, current);
    }
    dialog.text.ResetView();
    AssignRichStream(stream, dialog.text.narrow_text);
    EndAnswer(dialog, file, path);
    dialog.state = UPDATE_ANSWER_SHOWN;
    LayOutUpdateDialog(dialog);
    return true;
}

void LayOutUpdateDialog(C_update_dialog &dialog)
{
    C_ui_application &app = dialog.application;
    const S_ui_metrics m = app.Metrics();
    const int32_t W = app.GetWidth(), H = app.GetHeight();
    S_rect &a = dialog.area;
    a = {3, m.CH + 9, W - 6, H - (m.CH + 9) - 3 * m.L / 2};
    dialog.heading = {a.x + m.CW, a.y + 4 * m.L, a.width - 2 * m.CW, m.L};
    S_rect &t = dialog.text_frame;
    t = {a.x + m.A, a.y + 4 * m.L, a.width - 2 * m.A, a.height - 5 * m.L};
    S_scroll_bar &bar = dialog.bar;
    bar.area = {t.x + t.width - m.CW / 2 - 3, t.y + 3, m.CW / 2, t.height - 6};
    int32_t x = t.x + m.A / 2;
    S_rect lines = {x, t.y, bar.area.x - 3 - x, t.height};
    app.LayoutDocument(dialog.text, lines);
    dialog.text.area = lines;
    bar.total = dialog.text.total_height;
    bar.page = lines.height;
    bar.position = dialog.text.position;
    UpdateShown(bar);
}

void PaintUpdateDialog(C_update_dialog &dialog)
{
    C_ui_application &app = dialog.application;
    app.PaintParent(dialog, true);
    app.DrawPanel(dialog.area, app.GetColour(9), app.GetColour(1));
    app.DrawShadow(dialog.area);
    app.DrawTitle(dialog.area, ProgramHeading(app).Chars());
    app.DrawFrame(dialog.text_frame, 0xff808080, 0xffffffff);
    app.FillRect(dialog.text_frame, 0xffffffff);
    app.DrawDocument(dialog.text);
    app.DrawScrollBar(dialog.bar);
    app.DrawSoftKeys(dialog, TEXT_NONE, TEXT_BACK);
    app.InvalidateAll();
}

int32_t UpdateDialogInput(C_update_dialog &dialog, S_input_event &event, uint8_t &redraw)
{
    C_ui_application &app = dialog.application;
    if (!app.HandleSoftKeys(event, redraw)) {
        E_track_result r = TrackScrollBar(dialog.bar, event);
        if (r == TRACK_HANDLED)
            redraw = 1;
        else if (r == TRACK_MOVED && app.ScrollDocument(dialog.text, dialog.bar.position - dialog.text.position))
            redraw = 1;
    }
    int32_t scroll = 0;
    switch (event.key) {
    case KEY_SOFT_LEFT: case KEY_SOFT_RIGHT: case KEY_ENTER: case KEY_END: case KEY_ESCAPE:
        // Closing while checking drops the transfer with the dialog.
        app.CloseWindow(&dialog, true);
        return 0;
    case KEY_UP: scroll = -app.Metrics().L; break;
    case KEY_DOWN: scroll = app.Metrics().L; break;
    default: break;
    }
    if (scroll && app.ScrollDocument(dialog.text, scroll)) {
        dialog.bar.position = dialog.text.position;
        redraw = 1;
    }
    return 0;
}
