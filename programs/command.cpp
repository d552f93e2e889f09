// COMMAND.COM, the machine's command processor.
#include "command/CommandProcessor.h"

int main(int argc, char** argv) { return command::commandProcessorMain(argc, argv); }
