// The unit the test executables share their precompiled gtest header from.
