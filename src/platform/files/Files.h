// The files library's public header: the application home and its folders, the file system interface with its
// operating-system implementation and test wrapper, the static file manager over it, the safe child-name join, the
// free-space source and the backup-exclusion mark.
#pragma once

#include "platform/files/ApplicationHome.h"
#include "platform/files/BackupExclusion.h"
#include "platform/files/FileManager.h"
#include "platform/files/FileSystem.h"
#include "platform/files/FreeSpace.h"
