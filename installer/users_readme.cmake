# The users' README as the installer ships it: a text file for Notepad
# (Windows line ends), without the picture lines, whose files are not shipped.
#   cmake -DINPUT=README-Windows.md -DOUTPUT=README.txt -P users_readme.cmake
file(READ "${INPUT}" text)
string(REGEX REPLACE "!\\[[^]\n]*\\]\\([^)\n]*\\)\n?" "" text "${text}")
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
