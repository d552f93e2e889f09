# Writes IN to OUT as a DOS text file: every LF becomes CR LF, and
# @PROJECT_VERSION@ the version VERSION (project(VERSION), given by the caller).
file(READ ${IN} text)
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
