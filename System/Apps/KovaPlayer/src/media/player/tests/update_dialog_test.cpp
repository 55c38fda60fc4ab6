// The update-check dialog against a scripted HTTP server on 127.0.0.1: the query's request line
// and host, the answers by table (comments, versions, the error line, empty, truncated, a very
// long line, control bytes in the server's text, status and connection failures, a server that
// never answers), the check time in the saved settings, and that no answer file or connection is
// left behind. Runs on both CPUs with the rest of the module.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES kova_resources: the shipped texts and fonts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "http_test_support.h"
#include "build_product.h"
#include "framework_fakes.h"
#include "cehost.h"
#include "language_text_ids.h"
#include "run_command.h"
#include "update_dialog.h"
#include "zip_archive.h"

namespace {

using http_test::Json;
using net_test::PumpUntil;
using script_server::C_script_server;
using script_server::ResultField;

const std::string &g_root = cehost::UseFreshDevice("media_update_dialog");

// A framework application with the shipped texts and fonts, the socket network, and a base screen
// under the dialog.
class C_update_app : public fakes::C_test_app {
public:
    C_update_app()
    {
        LoadShippedResources(g_root, KOVA_PRODUCT(kova_resources));
        record.connection_time_out = 1;
        UseSocketNetwork();
        base = new C_window(nullptr, nullptr, [](C_window &) {}, nullptr, nullptr, nullptr);
        PushWindow(base, false);
    }
    ~C_update_app() override { SetNetManagerFactory(nullptr); }

    C_window *base;
};

std::string Http(const std::string &status, const std::string &body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + body;
}

// One connection: the request, then the response (or silence), then the close or the steps
// given (JSON).
std::string Script(const std::string &response, const std::string &then = "")
{
    std::string steps = "[[\"recv_until\", \"\\r\\n\\r\\n\"], ";
    if (response.empty())
        steps += "[\"hold\", 4000]]";
    else
        steps += "[\"send\", " + Json(response) + "], " + (then.empty() ? "[\"close\"]" : then) + "]";
    return "[" + steps + "]";
}

// The document as it is drawn: its characters (wide ones decoded), and whether every code in it
// is a style, font or colour change.
std::string VisibleText(const C_rich_text &text, bool &only_style_codes)
{
    only_style_codes = true;
    std::string out;
    for (const char *p = text.Begin(); p < text.End();) {
        uint8_t c = uint8_t(*p);
        uint32_t n = RichCodeLength(c);
        if (!n) {
            out += char(c);
            p++;
            continue;
        }
        if (c == RICH_WIDE_CHAR)
            out += "<" + std::to_string(RichCodeOperand16(p)) + ">";
        else if (c != RICH_STYLE && c != RICH_FONT && c != RICH_COLOUR)
            only_style_codes = false;
        p += n;
    }
    return out;
}

std::string Utf8(const Cstr_w &s)
{
    return cehost::Utf8(s.Chars());
}

// The files left in the download folder.
std::string DownloadFolderListing()
{
    Cstr_w full;
    C_file::GetFullPath(DOWNLOAD_FOLDER, full);
    std::string host;
    if (!cehost::HostPath(full.Chars(), host))
        return "?";
    return run_command::RunCommand("ls -A '" + host + "' 2>/dev/null");
}

struct S_answer_case {
    const char *name;
    std::string response;           // empty: the server never answers
    int32_t state;                  // E_update_state afterwards
    std::string shown;              // the list's visible text
    int32_t latest;
    int32_t box_title;              // -1: no box
    std::string box_text;
    bool saved;                     // the check time stored and the settings saved
    std::string then = "";          // the server's steps after the response (JSON): else a close
};

// 10,000 characters after the version; what follows the first 511 bytes of the line looks like
// a version line of its own, which it is not.
std::string LongNotes()
{
    std::string notes = std::string(506, 'x') + "9.99 not a line ";
    return notes + std::string(10000 - notes.size(), 'y');
}

const S_answer_case ANSWERS[] = {
    {"comments_and_versions", Http("200 OK", ";comment\n0.91 old\n0.93 fixed\n\n1.00 new\n"), UPDATE_ANSWER_SHOWN,
     "0.93 fixed\n1.00 new\n", 256, -1, "", true},
    {"several_versions_crlf", Http("200 OK", "1.5   faster\r\n2.10 smaller\r\n0.92 same\r\n"), UPDATE_ANSWER_SHOWN,
     "1.05 faster\n2.10 smaller\n", 92, -1, "", true},
    {"nothing_newer", Http("200 OK", "0.90 old\n0.92 this one\n"), UPDATE_ANSWER_SHOWN, "", 92, -1, "", true},
    {"error_line", Http("200 OK", "ERR:   maintenance\n1.00 new\n"), UPDATE_IDLE, "", -1, 110,
     "Internal server error maintenance.\nPlease try again later.", true},
    {"error_after_versions", Http("200 OK", "0.95 first\nerr: busy\n"), UPDATE_IDLE, "", 95, 110,
     "Internal server error busy.\nPlease try again later.", true},
    {"empty_answer", Http("200 OK", ""), UPDATE_ANSWER_SHOWN, "", -1, -1, "", true},
    {"truncated_answer", Http("200 OK", "0.93 fixed\n1."), UPDATE_ANSWER_SHOWN, "0.93 fixed\n", 93, -1, "", true},
    {"not_a_version", Http("200 OK", "hello\n1.x\n.5 no\n1.01 yes"), UPDATE_ANSWER_SHOWN, "1.01 yes\n", 257, -1, "",
     true},
    {"line_of_10000", Http("200 OK", "1.00 " + LongNotes() + "\n0.95 after\n"), UPDATE_ANSWER_SHOWN,
     "1.00 " + std::string(506, 'x') + "\n0.95 after\n", 95, -1, "", true},
    {"control_bytes", Http("200 OK", "1.00 a\x10" "b\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a" "c\td\x01\n"
                                     "err: x\x10\x16y\n"),
     UPDATE_IDLE, "", 256, 110, "Internal server error xy.\nPlease try again later.", true},
    {"control_bytes_listed", Http("200 OK", "1.00 a\x10\x01\x02\x03" "b\x17\tc\x1a\x16\n"), UPDATE_ANSWER_SHOWN,
     "1.00 ab c\n", 256, -1, "", true},
    {"latin1_notes", Http("200 OK", "1.00 caf\xe9\n"), UPDATE_ANSWER_SHOWN, "1.00 caf\xe9\n", 256, -1, "", true},
    {"not_found", Http("404 Not Found", "0.99 hidden\n"), UPDATE_IDLE, "", -1, 108, "", false},
    {"malformed_status", "HTTP/1.2 200 OK\r\n\r\n1.00 x\n", UPDATE_IDLE, "", -1, 110, "", false},
    {"never_answers", "", UPDATE_IDLE, "", -1, 110, "Cannot connect to the server.\n(Time-out)", false},
    // Numbers that do not fit (major x 256 + minor in a signed 32-bit value, the minor in its
    // byte) are no version.
    {"huge_major", Http("200 OK", "99999999999.5 huge\n4294967297.1 wraps\n1.00 new\n"), UPDATE_ANSWER_SHOWN,
     "1.00 new\n", 256, -1, "", true},
    {"largest_version", Http("200 OK", "8388608.0 too big\n8388607.255 biggest\n"), UPDATE_ANSWER_SHOWN,
     "8388607.255 biggest\n", 0x7FFFFFFF, -1, "", true},
    {"minor_beyond_its_byte", Http("200 OK", "1.256 no\n1.4294967296 no\n-1.5 no\n+1.01 yes\n"),
     UPDATE_ANSWER_SHOWN, "1.01 yes\n", 257, -1, "", true},
    // An answer that trickles in for ever: the check as a whole ends within twice the time-out.
    {"trickling_answer", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n1.00 x", UPDATE_IDLE, "", -1,
     110, "Cannot connect to the server.\n(Time-out)", false, "[\"send_endless\", \"y\", 300]"},
};

// Test names show the case's name.
void PrintTo(const S_answer_case &c, std::ostream *os)
{
    *os << c.name;
}

class UpdateAnswers : public testing::TestWithParam<S_answer_case> {};

}  // namespace

TEST_P(UpdateAnswers, ShowWhatTheServerSaid)
{
    const S_answer_case &c = GetParam();
    C_script_server server(Script(c.response, c.then));
    C_update_app app;
    app.record.flags |= 0x1000;
    Cstr_c host;
    host.Format("127.0.0.1:%") << uint32_t(server.Port());
    C_update_dialog *dialog = StartUpdateCheck(app, host.Chars());
    C_smart_ptr<C_window> held = dialog;
    EXPECT_EQ(dialog->user_initiated, 1);
    EXPECT_EQ(dialog->state, UPDATE_CHECKING);
    ASSERT_TRUE(PumpUntil([&] { return dialog->state != UPDATE_CHECKING; }, 8000));
    std::string result = server.Finish();

    EXPECT_EQ(dialog->state, c.state);
    bool only_style = false;
    EXPECT_EQ(VisibleText(dialog->text, only_style), c.shown);
    EXPECT_TRUE(only_style) << "a code of the server's text reached the document";
    EXPECT_EQ(dialog->latest_version, c.latest);
    if (c.box_title < 0) {
        EXPECT_EQ(app.GetTopWindow(), dialog);
    } else {
        ASSERT_NE(app.GetTopWindow(), dialog);
        C_message_box &box = *static_cast<C_message_box *>(app.GetTopWindow());
        EXPECT_EQ(box.title, c.box_title);
        EXPECT_EQ(Utf8(box.text.wide_text), c.box_text);
    }
    if (c.saved) {
        EXPECT_GT(app.record.last_auto_update, 0);
        EXPECT_EQ(app.record.flags & 0x1000, 0);
        EXPECT_EQ(app.saves, 1);
    } else {
        EXPECT_EQ(app.record.last_auto_update, -1);
        EXPECT_EQ(app.saves, 0);
    }
    // Nothing of the answer is kept: no file, no open download, no connection.
    EXPECT_TRUE(dialog->transfer.connection.IsNull());
    EXPECT_EQ(dialog->transfer.download.path.Length(), 0u);
    EXPECT_FALSE(dialog->transfer.download.file.IsOpen());
    EXPECT_EQ(DownloadFolderListing(), "");

    // The exact query: the service's path and keys, and its host.
    std::string request = ResultField(result, 0, "received");
    EXPECT_EQ(request.substr(0, request.find("\r\n\r\n") + 4),
              "GET /internal/check_update.php?app=kova&pl=ppc HTTP/1.1\r\nhost: " + std::string(host.Chars()) +
                  "\r\nConnection: close\r\n\r\n");

    // Any box closes, then the dialog by its right soft key; the screen below is back on top.
    if (app.GetTopWindow() != dialog)
        app.CloseWindow(app.GetTopWindow(), false);
    ASSERT_EQ(app.GetTopWindow(), dialog);
    S_input_event back;
    back.key = KEY_SOFT_RIGHT;
    uint8_t redraw = 0;
    dialog->input(*dialog, back, redraw);
    EXPECT_EQ(app.GetTopWindow(), app.base);
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateAnswers, testing::ValuesIn(ANSWERS),
                         [](const testing::TestParamInfo<S_answer_case> &info) { return std::string(info.param.name); });

TEST(UpdateDialog, HostThatIsNotAPlainNameIsRefused)
{
    for (const char *host : {"", "evil.example/x?", "a@b", "h:", "h:80x", "h x", "h\r\nX: y"}) {
        C_update_app app;
        C_update_dialog *dialog = StartUpdateCheck(app, host);
        EXPECT_EQ(dialog->state, UPDATE_IDLE) << host;
        EXPECT_TRUE(dialog->transfer.connection.IsNull()) << host;
        ASSERT_NE(app.GetTopWindow(), dialog) << host;
        EXPECT_EQ(static_cast<C_message_box *>(app.GetTopWindow())->title, 110) << host;
    }
    // The shipped default is a plain name.
    C_update_app app;
    EXPECT_EQ(std::string(DEFAULT_UPDATE_HOST).find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-"),
              std::string::npos);
}

TEST(UpdateDialog, AnswerThatDoesNotOpenGoesIdleWithoutABox)
{
    C_update_app app;
    C_update_dialog *dialog = OpenUpdateDialog(app, DEFAULT_UPDATE_HOST);
    dialog->state = UPDATE_CHECKING;
    EXPECT_FALSE(ProcessUpdateAnswer(*dialog, Cstr_w(u"Kova\\tmp\\missing.txt")));
    EXPECT_EQ(dialog->state, UPDATE_IDLE);
    EXPECT_EQ(app.GetTopWindow(), dialog);
    EXPECT_EQ(app.saves, 0);
}

TEST(UpdateDialog, DownloadedPackageIsNeitherOpenedNorKept)
{
    C_update_app app;
    C_update_dialog *dialog = OpenUpdateDialog(app, DEFAULT_UPDATE_HOST);
    Cstr_w package = u"Kova\\tmp\\setup.cab";
    C_file::CreateFolders(package.Chars());
    {
        C_file f;
        ASSERT_TRUE(f.Open(package.Chars(), FILE_WRITE));
        f.Write("MSCF", 4);
    }
    dialog->state = UPDATE_DOWNLOADING_PACKAGE;
    EXPECT_FALSE(ProcessUpdateAnswer(*dialog, package));
    // The program goes on (no exit), the package is gone, the answer stays shown.
    EXPECT_EQ(app.fake_host.quits, 0);
    EXPECT_EQ(dialog->state, UPDATE_ANSWER_SHOWN);
    C_file f;
    EXPECT_FALSE(f.Open(package.Chars(), FILE_READ));
    EXPECT_EQ(DownloadFolderListing(), "");
}

TEST(UpdateDialog, ClosingWhileCheckingDropsTheConnection)
{
    C_script_server server(Script(""));
    C_update_app app;
    Cstr_c host;
    host.Format("127.0.0.1:%") << uint32_t(server.Port());
    C_update_dialog *dialog = StartUpdateCheck(app, host.Chars());
    C_smart_ptr<C_connection> connection = dialog->transfer.connection;
    ASSERT_FALSE(connection.IsNull());
    net_test::PumpFor(300);
    {
        C_smart_ptr<C_window> held = dialog;
        S_input_event back;
        back.key = KEY_SOFT_RIGHT;
        uint8_t redraw = 0;
        dialog->input(*dialog, back, redraw);
        EXPECT_EQ(app.GetTopWindow(), app.base);
    }
    // The dialog is gone, and with it its hold on the connection: only this test's is left.
    EXPECT_EQ(connection->AddRef(), 2);
    connection->Release();
    connection = nullptr;
    server.Finish();
}

// A connect that never completes: the dialog goes on checking meanwhile, and the connection's
// time-out ends the check with the connection error.
TEST(UpdateDialog, ConnectThatNeverCompletesEndsTheCheck)
{
    std::unique_ptr<C_script_server> server(C_script_server::NeverAccepting());
    C_update_app app;
    Cstr_c host;
    host.Format("127.0.0.1:%") << uint32_t(server->Port());
    C_update_dialog *dialog = StartUpdateCheck(app, host.Chars());
    C_smart_ptr<C_window> held = dialog;
    EXPECT_EQ(dialog->state, UPDATE_CHECKING);
    ASSERT_TRUE(PumpUntil([&] { return dialog->state != UPDATE_CHECKING; }, 30000));
    EXPECT_EQ(dialog->state, UPDATE_IDLE);
    ASSERT_NE(app.GetTopWindow(), dialog);
    C_message_box &box = *static_cast<C_message_box *>(app.GetTopWindow());
    EXPECT_EQ(box.title, TEXT_CONNECTION_ERROR);
    EXPECT_EQ(Utf8(box.text.wide_text), "Cannot connect to the server.\n(Time-out)");
    EXPECT_TRUE(dialog->transfer.connection.IsNull());
}

// The platform's entry is not used by these tests.
C_application *CreateApplication()
{
    return nullptr;
}
