// A connection: one TCP stream (optionally secure) driven from the user-interface thread. The
// owner calls Connect, Send and Receive; completion, arriving data, closure and failure come later
// as events through the network manager's listener. Received bytes queue as chunks, read as bytes
// or whole lines.
#pragma once

#include <cstdint>

#include "buffer.h"
#include "cstr.h"
#include "ref_object.h"
#include "vector.h"

enum E_connection_state {
    CONNECTION_IDLE = 0,             // before the first operation
    CONNECTION_WAITING_NETWORK = 1,
    CONNECTION_RESOLVING = 2,
    CONNECTION_CONNECTING = 3,
    CONNECTION_HANDSHAKE = 5,
    CONNECTION_SENDING = 6,
    CONNECTION_RECEIVING = 7,
};

enum E_connection_status {
    CONNECTION_BUSY = 0,
    CONNECTION_DONE = 1,
    CONNECTION_CLOSED = 2,           // by the peer
    CONNECTION_FAILED = 3,
};

typedef C_buffer<uint8_t> C_byte_buffer;

class C_connection : public C_ref_object {
public:
    virtual E_connection_state GetState() const = 0;
    virtual E_connection_status GetStatus() const = 0;
    // Time-outs in ms; 0 = the default time-out.
    virtual void Connect(const char *host, uint16_t port, int32_t timeout) = 0;
    // hide: the log shows "<login command sent>" instead of the data.
    virtual void Send(const void *data, uint32_t length, int32_t timeout, bool hide) = 0;
    virtual void Receive(int32_t timeout) = 0;
    virtual void Stop() = 0;
    virtual void CancelTimeout() = 0;
    virtual uint32_t GetBytesAvailable() const = 0;
    virtual void Discard(uint32_t n) = 0;
    // n = the bytes queued, capped at maximum (0 = no cap); false when n is 0 or below minimum.
    virtual bool Peek(C_byte_buffer &out, uint32_t minimum, uint32_t maximum) const = 0;
    virtual bool Read(C_byte_buffer &out, uint32_t minimum, uint32_t maximum) = 0;
    // The next whole line without its CR LF, zero-terminated; false when none is complete.
    virtual bool ReadLine(C_byte_buffer &out) = 0;
    virtual const Cstr_w &GetErrorText() const = 0;
    virtual bool IsSecure() const = 0;
    virtual uint32_t GetRemoteAddress() const = 0;     // IPv4, host byte order
    virtual uint16_t GetPort() const = 0;
    virtual uint32_t GetLocalAddress() const = 0;      // 0 when unknown
    virtual bool StartHandshake() = 0;
    virtual void SetDefaultTimeout(int32_t timeout) = 0;
    virtual void SetReceiveAfterSend(int32_t timeout) = 0;
    // From now on no wait of the connection lasts beyond ms (0: no such bound); its time-out then
    // fails it. An earlier bound shortens the wait under way at once.
    virtual void SetDeadline(int32_t ms) = 0;
};

// The queue, the readers, the accessors and the log.
class C_connection_base : public C_connection {
public:
    E_connection_state GetState() const override { return state_; }
    E_connection_status GetStatus() const override { return status_; }
    uint32_t GetBytesAvailable() const override;
    void Discard(uint32_t n) override;
    bool Peek(C_byte_buffer &out, uint32_t minimum, uint32_t maximum) const override;
    bool Read(C_byte_buffer &out, uint32_t minimum, uint32_t maximum) override;
    bool ReadLine(C_byte_buffer &out) override;
    const Cstr_w &GetErrorText() const override { return error_text_; }
    bool IsSecure() const override { return secure_ != 0; }
    uint32_t GetRemoteAddress() const override { return remote_address_; }
    uint16_t GetPort() const override { return port_; }
    void SetDefaultTimeout(int32_t timeout) override { default_timeout_ = timeout; }
    void SetReceiveAfterSend(int32_t timeout) override
    {
        receive_after_send_ = 1;
        receive_timeout_ = timeout;
    }

    void *GetUserValue() const { return user_value_; }

protected:
    // A log name beginning with '!' appends to an existing log; any other starts a new one.
    C_connection_base(void *user_value, int32_t default_timeout, bool secure, const char16_t *log_file);
    ~C_connection_base() override;

    // Appends to the log (nothing without a log file); the texts carry their own "\n".
    void Log(const char *text) const;
    void LogNumber(const char *text, int32_t n) const;     // text, n, "\n"
    // Received or sent bytes as text; sent requests have their credentials masked.
    void LogData(const char *prefix, const void *data, uint32_t length, bool mask) const;
    void AppendChunk(const uint8_t *data, uint32_t length);
    uint32_t ChunkCount() const { return chunks_.Size(); }

    int32_t default_timeout_;
    uint8_t secure_;
    uint32_t remote_address_;
    uint16_t port_;
    E_connection_state state_;
    E_connection_status status_;
    Cstr_w error_text_;
    C_vector<C_byte_buffer *> chunks_;
    uint8_t data_ready_;
    uint8_t receive_after_send_;
    int32_t receive_timeout_;
    Cstr_w log_file_;
    void *user_value_;
};
