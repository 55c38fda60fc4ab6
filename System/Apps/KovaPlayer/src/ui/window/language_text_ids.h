// The numbers of the language texts that the player and its framework show (one text a line of "lang\*.txt";
// res/TEXT_IDS.md lists where each is shown). A name follows its English text, so that a number
// that points at the wrong line stands out: tests/language_text_ids_test.py checks every name
// against the language files. TEXT_NONE (language_texts.h) is "no text".
#pragma once

enum E_text_id {
    // Soft keys and captions (TEXT_OK and TEXT_BACK also the framework's boxes'); TEXT_EXIT is the browser's menu item and a command of the player
    // window, TEXT_PLAYER_EXIT the player window's menu item.
    TEXT_OK = 0, TEXT_YES = 1, TEXT_NO = 2, TEXT_PAUSED = 4, TEXT_SEEKING = 5,
    TEXT_EXIT = 7, TEXT_BACK = 8, TEXT_MENU = 9, TEXT_FILE_LIST = 10, TEXT_PLAYER_EXIT = 17,
    // The settings screen's title, the common menu items (the settings, about) and the about text.
    TEXT_SETTINGS_TITLE = 11, TEXT_SETTINGS = 12, TEXT_ABOUT = 13, TEXT_ABOUT_TEXT = 90,
    // The settings rows' labels; each one's description is the text after it. The brightness
    // label is also the brightness overlay's.
    TEXT_ALWAYS_SHOW_TIME = 18, TEXT_ALWAYS_SHOW_POSITION = 20, TEXT_TIME = 22, TEXT_ROTATION = 24,
    TEXT_BRIGHTNESS = 26, TEXT_CONTRAST = 28, TEXT_SATURATION = 30, TEXT_AUDIO_SHIFT = 46,
    TEXT_LANGUAGE = 50, TEXT_AFTER_PLAYING = 52, TEXT_START_IN_FULL_SCREEN = 54, TEXT_SHOW_THUMBNAILS = 56,
    // The settings' values: the time shown, the rotations 0, 1 and -1, the play modes 0, 1, 2.
    TEXT_REMAINING = 71, TEXT_ELAPSED = 72,
    TEXT_ROTATION_NONE = 74, TEXT_ROTATION_LEFT = 75, TEXT_ROTATION_RIGHT = 76,
    TEXT_BACK_TO_LIST = 58, TEXT_NEXT_FILE = 59, TEXT_REPEAT = 60,
    // The error boxes' title and texts; a file name follows the first two (after a blank for
    // the second), the quoted FourCC the third.
    TEXT_ERROR = 61, TEXT_CANNOT_OPEN_FILE = 63, TEXT_NOT_PLAYABLE_AVI = 64, TEXT_NO_DECODER = 65,
    TEXT_FILE_CANNOT_BE_READ = 68, TEXT_SERVER_ERROR = 108, TEXT_CONNECTION_ERROR = 110,
    // The framework's transfer counts.
    TEXT_SENT = 106, TEXT_RECEIVED = 107,
    // The browser, its menu and the sort orders 0 to 4.
    TEXT_VIDEOS = 77, TEXT_NO_VIDEOS_FOUND = 78, TEXT_DELETE_FILE = 79, TEXT_CANNOT_DELETE_FILE = 89,
    TEXT_PLAY = 87, TEXT_DELETE = 88, TEXT_REFRESH = 80, TEXT_SORT_BY = 81,
    TEXT_BY_NAME = 82, TEXT_BY_SIZE = 83, TEXT_BY_RECENTLY_PLAYED = 84, TEXT_BY_DURATION = 85, TEXT_BY_DATE = 86,
    // The player window's menu and the resume question.
    TEXT_FULL_SCREEN = 92, TEXT_RESUME_PLAYBACK = 93, TEXT_CONTINUE_WHERE_STOPPED = 94,
};
