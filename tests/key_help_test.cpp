// The editor's list of keys names every key that does something, and no key
// that does nothing.
#include "key_commands.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Makes a press that carries a character code; presses of the named keys are written with the key
// alone.
KeyPress character(int c)
{
    return {Key::Character, c};
}

// The names the list may use, and the keys each stands for.
std::map<std::string, std::vector<KeyPress>> key_names()
{
    std::map<std::string, std::vector<KeyPress>> names = {
        {"arrows", {{Key::Up}, {Key::Down}, {Key::Left}, {Key::Right}}},
        {"Shift+arrows", {{Key::ShiftUp}, {Key::ShiftDown}, {Key::ShiftLeft}, {Key::ShiftRight}}},
        {"PgUp", {{Key::PageUp}}},
        {"PgDn", {{Key::PageDown}}},
        {"Home", {{Key::Home}}},
        {"End", {{Key::End}}},
        // A terminal sends Tab as the character; curses may name it.
        {"Tab", {{Key::Tab}, character('\t')}},
        {"Shift+Tab", {{Key::BackTab}}},
        {"Esc", {{Key::Escape}}},
        {"Enter", {{Key::Enter}}},
        {"Backspace", {{Key::Backspace}}},
    };
    // All 22 digits and letters stand behind one name, so the list may use this phrase only where
    // each of them is bound to a command.
    std::vector<KeyPress> digits;
    for (char c : std::string("0123456789abcdefABCDEF"))
        digits.push_back(character(c));
    names["two hex digits"] = digits;
    // A control code is the letter's place in the alphabet: 'C' - 'A' + 1 is 3. Ctrl-I is
    // therefore 9, the same press as the Tab character, and one binding serves both names.
    for (char c = 'A'; c <= 'Z'; ++c)
        names["Ctrl-" + std::string(1, c)] = {character(c - 'A' + 1)};
    // Any other printable character stands for itself.
    for (int c = '!'; c <= '~'; ++c)
        names.emplace(std::string(1, char(c)), std::vector<KeyPress> {character(c)});
    return names;
}

// The key names of one line: separated by commas and blanks.
std::vector<std::string> names_in(std::string keys)
{
    const std::string phrase = "two hex digits";
    std::vector<std::string> names;
    // The phrase contains blanks, so it must come out before the split, or it would fall apart
    // into "two", "hex" and "digits", which are no names in the map.
    if (std::size_t at = keys.find(phrase); at != std::string::npos) {
        names.push_back(phrase);
        keys.erase(at, phrase.size());
    }
    for (char& c : keys) {
        if (c == ',')
            c = ' ';
    }
    std::istringstream words(keys);
    // Extraction skips runs of blanks: "PgUp, PgDn" gives two names, and a line of separators
    // alone gives none.
    for (std::string word; words >> word;)
        names.push_back(word);
    return names;
}

bool same_key(const KeyPress& a, const KeyPress& b)
{
    // The code counts for characters alone; two presses of the same named key are equal whatever
    // their character member holds.
    return a.key == b.key && (a.key != Key::Character || a.character == b.character);
}

std::string describe(const KeyPress& press)
{
    // The first match in the map's sorted order wins, so character 9 is reported as Ctrl-I, not as
    // Tab.
    for (const auto& [name, keys] : key_names()) {
        for (const KeyPress& k : keys) {
            if (same_key(k, press))
                return name;
        }
    }
    if (press.key == Key::Character)
        return "character " + std::to_string(press.character);
    return "key " + std::to_string(int(press.key));
}

// Every key the editor can be sent: the named keys and every byte.
std::vector<KeyPress> every_key()
{
    std::vector<KeyPress> keys;
    // This walks the enumerators by number, so Character must stay the first and Other the last; a
    // key declared outside that span would go untested.
    for (int k = int(Key::Character) + 1; k <= int(Key::Other); ++k)
        keys.push_back({Key(k)});
    for (int c = 0; c < 256; ++c)
        keys.push_back(character(c));
    return keys;
}

}

// The widest box shows every line whole: no description is cut mid-word.
TEST(KeyHelp, EveryLineFitsItsColumns)
{
    for (int i = 0; i < HELP_LINE_COUNT; ++i) {
        EXPECT_LE(std::strlen(HELP_LINES[i].keys), std::size_t(HELP_KEYS_WIDTH)) << HELP_LINES[i].keys;
        EXPECT_LE(std::strlen(HELP_LINES[i].what), std::size_t(HELP_WHAT_WIDTH)) << HELP_LINES[i].what;
    }
}

TEST(KeyHelp, NamesOnlyKeysThatDoSomething)
{
    auto names = key_names();
    for (int i = 0; i < HELP_LINE_COUNT; ++i) {
        SCOPED_TRACE(std::string("help line \"") + HELP_LINES[i].keys + "\"");
        std::vector<std::string> line = names_in(HELP_LINES[i].keys);
        EXPECT_FALSE(line.empty());
        for (const std::string& name : line) {
            auto known = names.find(name);
            // Stops the test at an unknown name, since known is dereferenced next.
            ASSERT_NE(known, names.end()) << "\"" << name << "\" is no key name this test knows: add it above";
            for (const KeyPress& press : known->second)
                EXPECT_NE(key_command(press).command, Command::None) << name << " (" << describe(press) << ") does nothing";
        }
    }
}

TEST(KeyHelp, NamesEveryKeyThatDoesSomething)
{
    auto names = key_names();
    std::vector<KeyPress> listed;
    for (int i = 0; i < HELP_LINE_COUNT; ++i) {
        for (const std::string& name : names_in(HELP_LINES[i].keys)) {
            // Unknown names are passed over here; the test above fails on them.
            if (auto known = names.find(name); known != names.end())
                listed.insert(listed.end(), known->second.begin(), known->second.end());
        }
    }
    for (const KeyPress& press : every_key()) {
        if (key_command(press).command == Command::None)
            continue;
        // The same press may be listed under several names; one match is enough.
        bool named = false;
        for (const KeyPress& l : listed)
            named = named || same_key(l, press);
        EXPECT_TRUE(named) << describe(press) << " is bound but not in the list of keys";
    }
}
