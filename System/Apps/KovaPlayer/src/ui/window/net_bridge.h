// The HTTP client's view of the framework: the one network manager of the application (the
// socket manager, made through the framework's GetNetManager), its connection-log switch and
// its language texts.
#pragma once

#include "http_transfer.h"
#include "ui_application.h"

// Registers the socket manager as the maker of the framework's network manager.
void UseSocketNetwork();

class C_ui_net_application : public C_net_application {
public:
    explicit C_ui_net_application(C_ui_application &application) : application_(application) {}

    // Null when the framework's manager is not the socket manager (UseSocketNetwork not called).
    C_socket_manager *GetNetManager() override;
    bool IsConnectionLogOn() override { return application_.log_connections != 0; }
    const char16_t *GetText(uint32_t id) override { return application_.Text(int32_t(id)); }

private:
    C_ui_application &application_;
};
