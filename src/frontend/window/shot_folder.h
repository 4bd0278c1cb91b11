// Where F12 puts its screenshots. Started from a menu the game runs in the
// home folder, where a PNG would be lost among dotfiles: there, or where
// the current folder cannot be written, they go to the pictures folder's
// TORVA, as xdg-user-dir PICTURES names it.
#pragma once

#include <string>

namespace frontend::window {

// XDG_PICTURES_DIR of a user-dirs.dirs text ("$HOME/..." or an absolute
// path, in double quotes), with $HOME as home; "" when it names none.
std::string pictures_dir_of(const std::string& user_dirs, const std::string& home);

// The pictures folder: user-dirs.dirs in $XDG_CONFIG_HOME (else
// ~/.config), else $XDG_PICTURES_DIR, else ~/Pictures; "" without a HOME.
std::string pictures_dir();

// The folder for the next screenshot into *folder, without a slash at its
// end: "" for the current directory, else the pictures folder's TORVA, made
// if need be. False when it cannot be made, and *error says why.
bool shot_folder(std::string* folder, std::string* error);

// path with the home folder shown as "~".
std::string home_shortened(const std::string& path);

}  // namespace frontend::window
