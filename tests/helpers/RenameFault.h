#pragma once

// The suite stands in for the C library's renameat, so that a test can make the step that puts a
// written file in place fail, as a file system can (EIO, EROFS), even for root.
namespace renameFault
{
// The next renameat fails with this error; every later one runs as usual.
void failNext (int error);
// Whether a failure is still waiting for its call.
bool pending();
} // namespace renameFault
