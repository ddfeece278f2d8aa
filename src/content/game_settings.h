#pragma once

#include "engine/platform/settings.h"

namespace fp {

// What every build's data/settings.toml must hold; the app checks it at start
// (AppOptions::settings_schema).
inline const SettingSpec kGameSettingsSchema[] = {
    // "none" is a build for no store: no store buttons are switched and no store is named.
    {.key = "store", .allowed_values = {"google", "amazon", "apple", "none"}},
    {.key = "game_server_base_address"},
    {.key = "tag_suffix",
     .exact_length = 6,
     .allowed_chars = "abcdefghijklmnopqrstuvwxyz",
     .required = true},
    // Triple DES in CBC mode: a 24-byte key and an 8-byte IV.
    {.key = "request_cipher_key", .exact_length = 24, .secret = true, .required = true},
    {.key = "request_cipher_iv", .exact_length = 8, .secret = true, .required = true},
    // The garage menu's link buttons. "_app" opens the store's own application where the build
    // is for that store, "_web" the store's web site otherwise.
    {.key = "links.publisher_website"},
    {.key = "links.google_play_app"},
    {.key = "links.google_play_web"},
    {.key = "links.amazon_app"},
    {.key = "links.amazon_web"},
    {.key = "links.apple_app"},
    {.key = "links.apple_web"},
    {.key = "links.orvanta_google"},
    {.key = "links.orvanta_amazon"},
    {.key = "links.orvanta_apple"},
    {.key = "links.quistral"},  // may be empty: the button then does nothing
    // The folder the desktop cloud save keeps its profiles in, shared between machines by a
    // sync tool; empty for <data folder>/cloud. "~/" stands for the home folder.
    {.key = "cloud_folder"},
    // The folder the store's downloader keeps the expansion file in; empty for none.
    {.key = "expansion_path"},
};

}  // namespace fp
