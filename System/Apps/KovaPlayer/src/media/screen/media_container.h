// What the container tells the playback engine, which does not see the container itself: how
// reading its next chunk went, and which index the file has for seeking.
#pragma once

// The container's ReadPacket.
enum E_read_packet {
    PACKET_READ = 0,    // a chunk was read (or passed over): read on
    PACKET_FULL = 1,    // the packet ring or the audio decoder is full: the chunk waits
    PACKET_END = 2,     // the end of the movi list
    PACKET_ERROR = 3,   // a failed read
};

// The container's GetIndexKind.
enum E_index_kind {
    INDEX_NONE = 0,      // the file cannot seek
    INDEX_IDX1 = 1,
    INDEX_OPENDML = 2,   // video pages, and audio pages when there is audio
};
