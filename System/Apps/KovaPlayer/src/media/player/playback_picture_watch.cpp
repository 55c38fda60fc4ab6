// How long a file may play without a picture before the player tells the user that its video
// cannot be shown: its packets up to the second key frame that the index lists, at most those of
// 3 s of video.
#include "avi_seek.h"
#include "player_application.h"
#include "playback_rules.h"

int32_t CountToSecondKeyFrame(C_avi_index &index, int32_t most)
{
    // Empty chunks (dropped frames, whatever their flag) give the decoder nothing; the walk
    // stops after a bounded number of them too.
    int32_t keys = 0, packets = 0;
    for (; !index.AtEnd() && packets < most && index.entry_number < 4 * most; index.Next()) {
        if (index.GetSize() == 0)
            continue;
        packets++;
        if (index.IsKeyFrame() && ++keys == 2)
            return packets;
    }
    return most;
}

int32_t C_player_application::FirstPicturePacketLimit(C_media_screen &media_screen)
{
    C_avi_screen &screen = static_cast<C_avi_screen &>(media_screen);
    const int32_t most = C_avi_reader::FirstPicturePacketLimit(screen);
    const int32_t kind = GetIndexKind(screen);
    C_file_stream *stream = screen.file.GetStream();
    if (kind == INDEX_NONE || !stream)
        return most;
    // The walk reads the index: playback goes on reading where it stood.
    const uint32_t at = stream->GetPosition();
    const int32_t limit = CountToSecondKeyFrame(*MakeIndexWalk(screen, kind, false), most);
    stream->Seek(at);
    return limit;
}
