// COMMAND.COM, the machine's command processor.
#include "command/CommandProcessor.h"
#include "platform/Rights.h"

int main(int argc, char** argv) {
  // It always runs with the operator's own account: a set-id start gives that up first.
  platform::rights::secureStart(false);
  return command::commandProcessorMain(argc, argv);
}
