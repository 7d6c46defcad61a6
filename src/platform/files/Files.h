// The files library's public header: the application home and its folders, the file system interface with its
// operating-system implementation and test wrapper, the static file manager over it, and the safe child-name join.
#pragma once

#include "platform/files/ApplicationHome.h"
#include "platform/files/FileManager.h"
#include "platform/files/FileSystem.h"
