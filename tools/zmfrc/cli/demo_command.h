// zmfrc demo: an interlaced 30000/1001 test pattern converted to 24000/1001 progressive and to
// 60000/1001 field, with a contact sheet of each conversion.
#pragma once

#include <ostream>
#include <string>

// Writes into dir (made if missing): pattern-29.97i.y4m, and for each conversion NAME.y4m,
// NAME.png (the contact sheet), NAME.timecodes.txt and NAME.stats.json, with NAME
// progressive-23.97 and field-59.94. Prints what it made and a summary per conversion to
// out. Throws MediaError.
void RunDemo(const std::string& dir, std::ostream& out);
