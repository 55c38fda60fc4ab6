// The update-check dialog: asks the update service over HTTP whether a newer version of the
// player exists, records the time of the check in the settings and lists the newer versions with
// their notes as rich text, or shows the service's error line. No screen of the player opens it:
// StartUpdateCheck is its only entry. It never runs or opens anything it downloads.
#pragma once

#include <cstdint>

#include "http_transfer.h"
#include "net_bridge.h"
#include "rich_text.h"
#include "ui_application.h"
#include "window.h"

enum E_update_state : int32_t {
    UPDATE_IDLE = 0,
    UPDATE_ANSWER_SHOWN = 1,
    UPDATE_CHECKING = 2,
    UPDATE_DOWNLOADING_PACKAGE = 3,   // nothing sets it
};

// The program's own version (major x 256 + minor).
const int32_t UPDATE_OWN_VERSION = 0 * 256 + 92;
// The update service's host: the setting "update_host" (room for 63 characters).
const char UPDATE_HOST_KEY[] = "update_host";
const uint32_t UPDATE_HOST_CHARS = 64;
const char DEFAULT_UPDATE_HOST[] = "update.kovaplayer.net";

class C_update_dialog : public C_window {
public:
    C_update_dialog(C_window *parent_window, C_ui_application &owner, const char *service_host);
    // The transfer goes with it: an unfinished download is discarded, the connection released.
    ~C_update_dialog() override;
    int32_t QueryFlag() override { return 1; }

    C_ui_application &application;
    C_ui_net_application net;
    Cstr_c host;
    S_rect area = {0, 0, 0, 0};
    int32_t latest_version = -1;
    uint8_t user_initiated = 0;
    uint8_t show_all = 0;
    S_http_transfer transfer;
    int32_t state = UPDATE_IDLE;
    C_rich_text text;
    S_rect heading = {0, 0, 0, 0};
    S_rect text_frame = {0, 0, 0, 0};
    S_scroll_bar bar = {};
};

// OpenUpdateDialog, user initiated, CheckForUpdate; the dialog (the stack holds it).
C_update_dialog *StartUpdateCheck(C_ui_application &application, const char *host);
// Made over the top window, laid out and pushed with paint.
C_update_dialog *OpenUpdateDialog(C_ui_application &application, const char *host);
// "http://" + host + the query; checking. A host that is not a plain host name (with an optional
// port) is refused with the connection-error box.
void CheckForUpdate(C_update_dialog &dialog);
bool BeginUpdateDownload(C_update_dialog &dialog, const Cstr_c &url);
// The dialog's network callback: advances the transfer while checking.
void OnUpdateNetEvent(C_update_dialog &dialog, int32_t event, C_connection *connection, uint8_t &redraw);
// Reads the downloaded answer at path: the check time into the settings (saved), then the version
// lines into the rich text, or the error line into an error box. The answer file is deleted and
// the connection released on every path. True when the list is shown.
bool ProcessUpdateAnswer(C_update_dialog &dialog, const Cstr_w &path);
void LayOutUpdateDialog(C_update_dialog &dialog);
void PaintUpdateDialog(C_update_dialog &dialog);
int32_t UpdateDialogInput(C_update_dialog &dialog, S_input_event &event, uint8_t &redraw);
