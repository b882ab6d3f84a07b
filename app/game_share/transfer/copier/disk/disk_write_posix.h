#pragma once

namespace quillarene {

// Writes all size bytes at the descriptor's place; 0 when they went, else the errno of the
// write that failed.
int writeAllPosix(int descriptor, const char* data, long long size);
// True for the errors that say the disk or the user's quota is full.
bool isDiskFullPosix(int error);
// Starts the disk writing the file's dirty pages, without waiting for it (sync_file_range).
void startWritebackPosix(int descriptor);
// Puts everything written on the file system that holds path onto its disk, folder entries
// included, in one call; 0, else the errno.
int syncFileSystemPosix(const char* path);

}  // namespace quillarene
