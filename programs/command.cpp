// COMMAND.COM, the machine's command processor.
#include "platform/CommandProcessor.h"

int main(int argc, char** argv) { return platform::commandProcessorMain(argc, argv); }
