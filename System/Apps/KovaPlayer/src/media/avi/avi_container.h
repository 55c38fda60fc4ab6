// The AVI container on a playback screen: the header walk that fills the screen's AVI state,
// the movi list read one chunk at a time into the packet ring and the audio decoder, and which
// index the file offers. The application's AVI level forwards its operations here.
#pragma once

#include <cstdint>

#include "media_container.h"
#include "media_screen.h"

// FourCCs as little-endian words ("movi" is 0x69766F6D).
constexpr uint32_t FourCc(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// The chosen audio stream's bytes as ms (bytes x 8000 / bit rate, in 64 bits); 0 when the
// stream gave no bit rate (its bytes then say nothing about time).
uint32_t AudioBytesToMs(const C_media_screen &screen, uint64_t bytes);
bool HasAudioBitRate(const C_media_screen &screen);

// Reads the file (positioned at 0) up to its movi list. True: the AVI state, frame size,
// streams, duration and A/V offset are filled and the file stands at movi start; false: not
// a playable AVI (nothing is shown).
bool ParseAviContainer(C_avi_screen &screen);

// The header walk alone (RIFF form, headers, streams, indexes, movi bounds), for readers of
// files the player would refuse (an audio-only file); false when it is not RIFF "AVI ".
bool ParseAviHeaders(C_avi_screen &screen);
// The next data chunk of movi (rec lists are entered): its id and size, the file at its body.
// False at the end of movi, at a chunk that runs past it, or on a failed read. The caller
// moves to the next chunk (body + size, rounded up to even).
bool NextMoviChunk(C_avi_screen &screen, uint32_t &id, uint32_t &size);

// One chunk at the current position with its sublists; stream_type is the enclosing strl's
// (null outside one). True: go on with the next chunk; false: stop (a failed read, or the
// movi list was reached).
bool ParseAviChunk(C_avi_screen &screen, uint32_t *stream_type);

// A video chunk's body of size bytes, read at the file's position, as the decoder takes it: the
// stream's decoder header in front while it is pending, VIDEO_PACKET_PADDING zero bytes behind.
// False when the read fails. The pending header is the caller's to clear (a thumbnail leaves it
// for playback).
bool ReadVideoPacket(C_avi_screen &screen, uint32_t size, S_packet &packet);

// The next chunk of the movi list (E_read_packet): a video chunk into the ring, audio of the
// chosen stream to the audio decoder, anything else passed over. audio_preroll is the setting
// in ms.
int32_t ReadAviPacket(C_avi_screen &screen, int32_t audio_preroll);

// E_index_kind: idx1 when the file has one, else OpenDML when its pages cover the streams.
int32_t GetAviIndexKind(const C_avi_screen &screen);

// A video chunk's id ends in "dc" or "db"; an audio chunk's in "wb". The stream number is the
// id's first two characters as decimal digits (-1 when they are not digits).
bool IsVideoChunkId(uint32_t fourcc);
bool IsAudioChunkId(uint32_t fourcc);
int32_t ChunkStreamNumber(uint32_t fourcc);
