/*
 * Reader destruction, and the null-ended list of format factories tried in turn.
 */
#include "image_reader.h"

#include "file.h"

C_image_reader::~C_image_reader()
{
    if (owns_stream_)
        delete stream_;
}

const T_image_reader_factory IMAGE_READER_FACTORIES[] = {CreatePngReader, CreatePcxReader, nullptr};
