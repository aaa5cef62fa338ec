// How far into its file the loader read: the stream's position when the
// file was last closed since the reset. It counts what the loader took from
// the stream, whatever calls it read with and however the stream buffers.
// The fuzz targets are linked with -Wl,--wrap=fclose, so that every close
// goes through here first.
#ifndef TESTS_FUZZ_FILE_EXTENT_H
#define TESTS_FUZZ_FILE_EXTENT_H

void reset_file_extent();
// -1 when no file was closed since the reset.
[[nodiscard]] long file_extent();

#endif
