// Serves the sample organisation on a loopback port until interrupted:
//   lumivale-test-platform [--port N]     (default 8787; 0 picks a free port)
//   lumivale-test-platform --demos-json   prints the demos.json matching the demos it serves
//   --status-body JSON                    the application status it answers (default: no update)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TestPlatform.h"

int main(int argc, char** argv) {
  int Port = 8787;
  const char* StatusBody = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      char* End = nullptr;
      const long Value = std::strtol(argv[++i], &End, 10);
      if (*End != '\0' || Value < 0 || Value > 65535) {
        std::fprintf(stderr, "lumivale-test-platform: not a port: %s\n", argv[i]);
        return 2;
      }
      Port = static_cast<int>(Value);
    } else if (std::strcmp(argv[i], "--status-body") == 0 && i + 1 < argc) {
      StatusBody = argv[++i];
    } else if (std::strcmp(argv[i], "--demos-json") == 0) {
      std::fputs(MakeDemosJson(MakeSampleData()).c_str(), stdout);
      return 0;
    } else {
      std::fprintf(stderr, "usage: lumivale-test-platform [--port N] [--status-body JSON] | --demos-json\n");
      return 2;
    }
  }

  // Block the quit signals before any thread starts, then wait for one of them here.
  sigset_t Quit;
  sigemptyset(&Quit);
  sigaddset(&Quit, SIGINT);
  sigaddset(&Quit, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &Quit, nullptr);

  FTestPlatform Platform;
  if (StatusBody) Platform.SetStatusBody(StatusBody);
  if (!Platform.Start(Port)) {
    std::fprintf(stderr, "lumivale-test-platform: cannot listen on 127.0.0.1:%d\n", Port);
    return 1;
  }
  std::printf("Test platform at %s: sign in as %s with the password %s\n", Platform.GetBaseUrl().c_str(),
              SampleEmail, SamplePassword);
  std::fflush(stdout);
  int Signal = 0;
  sigwait(&Quit, &Signal);
  Platform.Stop();
  return 0;
}
