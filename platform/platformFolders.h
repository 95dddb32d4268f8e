#pragma once
// Where the desktop keeps things: the executable, the per-user and all-users application-data
// folders, the configuration folder and the folders of sound files. Every folder answered here
// ends with "/".

#include <QString>
#include <QStringList>

namespace Folders {

// Full path of the running executable (from /proc/self/exe, else the application object).
QString executablePath();
// Its folder.
QString executableFolder();

// Per-user application data: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
// Empty when neither can be told.
QString userAppData();
// Per-user configuration: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
QString userConfig();

// All-users application data: the share/ folder of the installation prefix the executable in
// executableFolder belongs to. The prefix is the nearest of the folder's parent and grandparent
// whose share/ holds a "quorel" folder (an installed <prefix>/bin/pelora, or a build tree's
// <build>/app and <build>/tests/unit, both staging into <build>/share); when neither does, the
// parent's share/ is taken.
QString commonAppDataFor(const QString& executableFolder);
QString commonAppData(); // for this executable

// The program's own sound folder: the all-users share/ + "quorel/Pelora/Media/".
QString programMediaFolderFor(const QString& executableFolder);

// System sound folders that directly hold ".wav" files: "sounds/" under every folder of
// $XDG_DATA_DIRS (default /usr/local/share and /usr/share) and its sub-folders two levels deep,
// in that order, without repeats.
QStringList systemSoundFolders();

// Makes folder the user's alone: creates it (with its parents) when missing, and takes every
// right of group and others from it and from everything in it, folders and files at any depth.
// Symbolic links are not followed; entries of other owners are left alone. False when the
// folder cannot be created.
bool makePrivate(const QString& folder);

} // namespace Folders
