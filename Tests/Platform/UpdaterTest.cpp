// The updater against the real test platform: resume, retries after 2, 4 and 8 s on a clock of
// the test's own, files too long or short, wrong digest or signature, too little space, the
// folders it keeps, and the installer really started with its arguments in a session of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../Support/TestContent.h"
#include "../Support/TestFiles.h"
#include "PlatformFixture.h"
#include "Platform/LumivaleUpdateChecks.h"
#include "Platform/LumivaleUpdater.h"

namespace {

// Puts the updater on a hand-driven clock: the delays it asks for land in Waits and the functions
// to run in Pending, and a retry happens when a test calls FireRetry. Content holds the public key
// that the updater checks signatures against, so a test can swap that key without touching the
// server.
class UpdaterTest : public PlatformClientTest {
 protected:
  void SetUp() override {
    PlatformClientTest::SetUp();
    Content.WriteSigningKey(Server.GetSigningKeyBase64());
    // Delay and function are pushed together, but FireRetry removes only from Pending, so Waits
    // keeps the whole history of delays.
    Updater->SetScheduler([this](double Seconds, std::function<void()> Function) {
      Waits.push_back(Seconds);
      Pending.push_back(std::move(Function));
    });
    // An installer that writes where it ran, its session and its arguments, so the test sees it run.
    Installer = MakeInstaller(Home.Path() + "/ran.txt");
  }

  // The script writes its lines in a fixed order: session and process id, open descriptors, the
  // target of standard input, then one line per argument. Field 6 of /proc/PID/stat is the session
  // id. The 300000 padding bytes sit in a shell comment, so they don't change what runs, and they
  // leave room for downloads cut at 50000, 100000 and 150000 bytes.
  std::vector<uint8_t> MakeInstaller(const std::string& Record) const {
    std::string Script = "#!/bin/sh\n"
                         "{ echo \"session $(cut -d' ' -f6 /proc/$$/stat) pid $$\"; ls /proc/$$/fd;"
                         " readlink /proc/$$/fd/0; for a in \"$@\"; do echo \"arg $a\"; done; } > '" + Record + "'\n";
    Script += "# padding so the download has some size: ";
    Script += std::string(300000, 'x');
    Script += "\n";
    return std::vector<uint8_t>(Script.begin(), Script.end());
  }

  // Asks the platform for its present offer, so OfferInstaller must come before it. On a time-out
  // the expectation fails and an empty status is returned.
  FLumivaleAppStatus Offered() {
    FLumivaleAppStatus Status;
    Client->CheckAppStatus([&](const FLumivaleAppStatus& S) { Status = S; });
    EXPECT_TRUE(PumpUntil([&] { return !Status.IsEmpty(); }));
    return Status;
  }

  // Runs the waiting retry as the clock would.
  void FireRetry() {
    ASSERT_FALSE(Pending.empty());
    auto Function = std::move(Pending.front());
    // Taken out of the list before it runs, since the function may schedule the next retry and
    // push to Pending while it works.
    Pending.erase(Pending.begin());
    Function();
  }

  // Waits for one exact state: an updater that ends in another one makes this time out and return
  // false.
  bool SettlesIn(ELumivaleUpdateState Wanted) {
    return PumpUntil([&] { return Updater->GetState() == Wanted; });
  }
  // Waits for the end of the work whatever it is, so the caller must still check which state was
  // reached.
  bool Settled() {
    return PumpUntil([&] {
      const auto State = Updater->GetState();
      return State != ELumivaleUpdateState::Downloading && State != ELumivaleUpdateState::Preparing;
    });
  }

  // Breaks the connection of an installer download after Bytes bytes, for the next Times requests;
  // later requests are served in full.
  FTestFault Drop(size_t Bytes, int Times) const {
    FTestFault Fault;
    Fault.Method = "GET";
    Fault.PathPrefix = "/files/updates/";
    Fault.Kind = ETestFaultKind::DropAfterBytes;
    Fault.Bytes = Bytes;
    Fault.Times = Times;
    return Fault;
  }

  // The Range header of each installer request in the order they came; an empty string stands for
  // a request from the first byte.
  std::vector<std::string> Ranges() const {
    std::vector<std::string> Out;
    for (const auto& Request : Server.RequestsTo("GET", "/files/updates/")) Out.push_back(Request.Header("range"));
    return Out;
  }

  std::string Folder(const std::string& Version) const { return UpdatesFolder() + "/" + Version; }

  FTestContent Content{Home.Path()};
  std::shared_ptr<FLumivaleUpdater> Updater = std::make_shared<FLumivaleUpdater>();
  std::vector<double> Waits;
  std::vector<std::function<void()>> Pending;
  std::vector<uint8_t> Installer;
};

TEST_F(UpdaterTest, AnOfferIsDownloadedCheckedAndStartedWithItsArgumentsInASessionOfItsOwn) {
  Server.OfferInstaller("available", "2.0.0", Installer);
  // A descriptor of ours without close-on-exec must not reach the installer.
  // (numbered high, where the shell running the installer puts nothing of its own).
  const int Opened = open("/dev/null", O_RDONLY);
  // F_DUPFD gives the lowest free number from 60 up and leaves close-on-exec off on the copy. A
  // failure gives -1, which the assertion below catches.
  const int Ours = fcntl(Opened, F_DUPFD, 60);
  close(Opened);
  ASSERT_GE(Ours, 60);
  Updater->Start(Client.get(), Offered());
  EXPECT_EQ(Updater->GetState(), ELumivaleUpdateState::Downloading);
  ASSERT_TRUE(SettlesIn(ELumivaleUpdateState::Ready));
  EXPECT_EQ(Updater->GetStatesPassed(), (std::vector{ELumivaleUpdateState::Downloading, ELumivaleUpdateState::Preparing,
                                                     ELumivaleUpdateState::Ready}));
  const std::string Path = Folder("2.0.0") + "/Setup.exe";
  EXPECT_EQ(Updater->GetDownloaded(), static_cast<int64_t>(Installer.size()));
  EXPECT_EQ(ReadTestFile(Path), std::string(Installer.begin(), Installer.end()));
  // Mode 0500: once checked, the file can be read and run by its owner but no longer written.
  EXPECT_EQ(std::filesystem::status(Path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // The marker beside the installer is the SHA-256 in hex, 32 bytes as 64 digits. A later start
  // compares it with the offer to decide whether the partial file may be resumed.
  EXPECT_EQ(ReadTestFile(Folder("2.0.0") + "/sha256").size(), 64u);
  EXPECT_EQ(Ranges(), std::vector<std::string>{""});

  ASSERT_TRUE(Updater->RunInstaller());
  const std::string Record = Home.Path() + "/ran.txt";
  // /LOG= is the last argument, so once it shows up the lines before it are in the record too.
  ASSERT_TRUE(PumpUntil([&] { return ReadTestFile(Record).find("arg /LOG=") != std::string::npos; }));
  // Closed only now: the descriptor had to be open while the installer was started for the check
  // on Descriptors to mean anything.
  close(Ours);
  std::istringstream Lines(ReadTestFile(Record));
  std::string Session, Line;
  std::getline(Lines, Session);
  int Sid = 0, Pid = 0;
  ASSERT_EQ(std::sscanf(Session.c_str(), "session %d pid %d", &Sid, &Pid), 2) << Session;
  // A process that has called setsid leads its session, and the session id then equals its own
  // process id.
  EXPECT_EQ(Sid, Pid) << "the installer leads a session of its own";
  std::vector<std::string> Arguments, Descriptors;
  std::string StandardInput;
  while (std::getline(Lines, Line)) {
    // "arg " is tested first because the arguments themselves begin with a slash. Of the rest, a
    // line starting with a slash is the readlink result and the others are descriptor numbers from
    // ls.
    if (Line.rfind("arg ", 0) == 0)
      Arguments.push_back(Line.substr(4));
    else if (Line.rfind("/", 0) == 0)
      StandardInput = Line;
    else
      Descriptors.push_back(Line);
  }
  EXPECT_EQ(StandardInput, "/dev/null");
  EXPECT_EQ(std::count(Descriptors.begin(), Descriptors.end(), std::to_string(Ours)), 0);
  EXPECT_EQ(Arguments, (std::vector<std::string>{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/NOCANCEL", "/SP-",
                                                 "/LOG=" + Folder("2.0.0") + "/install.log"}));
  EXPECT_EQ(Arguments, FLumivaleUpdater::InstallerArguments(Folder("2.0.0")));
}

TEST_F(UpdaterTest, AShortDownloadResumesWithARangeAfterTwoFourAndEightSecondsThenGivesUp) {
  Server.OfferInstaller("available", "2.0.0", Installer);
  // Each of the first three tries brings 50000 more bytes before it breaks, so the retries ask
  // from 50000, 100000 and 150000, and the fourth request runs to the end.
  Server.AddFault(Drop(50000, 3));
  Updater->Start(Client.get(), Offered());
  for (int Retry = 0; Retry < 3; ++Retry) {
    // The retry is scheduled only after the broken connection is noticed, so the test must pump
    // until it is there before firing it.
    ASSERT_TRUE(PumpUntil([&] { return Pending.size() == 1; }));
    EXPECT_EQ(Updater->GetState(), ELumivaleUpdateState::Downloading);
    EXPECT_EQ(Updater->GetDownloaded(), 50000 * (Retry + 1));
    FireRetry();
  }
  ASSERT_TRUE(SettlesIn(ELumivaleUpdateState::Ready));
  EXPECT_EQ(Updater->GetStatesPassed(), (std::vector{ELumivaleUpdateState::Downloading, ELumivaleUpdateState::Preparing,
                                                     ELumivaleUpdateState::Ready}))
      << "the retries stay in one download";
  // These are the delays the updater asked for; no real time passes, as FireRetry runs the
  // functions at once.
  EXPECT_EQ(Waits, (std::vector<double>{2, 4, 8}));
  EXPECT_EQ(Ranges(), (std::vector<std::string>{"", "bytes=50000-", "bytes=100000-", "bytes=150000-"}));
  EXPECT_EQ(ReadTestFile(Folder("2.0.0") + "/Setup.exe"), std::string(Installer.begin(), Installer.end()));

  // Four short tries in a row: failed, the partial file kept for the next start.
  Server.OfferInstaller("available", "3.0.0", Installer);
  // One first try and three retries use up all four faults. After the fourth break no retry is
  // scheduled and the state goes to Failed.
  Server.AddFault(Drop(1000, 4));
  Waits.clear();
  Updater->Start(Client.get(), Offered());
  for (int Retry = 0; Retry < 3; ++Retry) {
    ASSERT_TRUE(PumpUntil([&] { return Pending.size() == 1; }));
    FireRetry();
  }
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Updater->GetState(), ELumivaleUpdateState::Failed);
  EXPECT_EQ(Updater->GetFailure(), ELumivaleUpdateFailure::Download);
  EXPECT_EQ(Updater->GetStatesPassed(), (std::vector{ELumivaleUpdateState::Downloading, ELumivaleUpdateState::Failed}))
      << "a new start keeps a record of its own";
  // Four tries of 1000 bytes each, every one appended to what the one before left.
  EXPECT_EQ(std::filesystem::file_size(Folder("3.0.0") + "/Setup.exe"), 4000u);
  EXPECT_FALSE(std::filesystem::exists(Folder("2.0.0"))) << "one version's files stay on disk";
}

TEST_F(UpdaterTest, CancelInARetryWaitLeavesTheRetryVoid) {
  Server.OfferInstaller("available", "2.0.0", Installer);
  Server.AddFault(Drop(1000, 1));
  Updater->Start(Client.get(), Offered());
  ASSERT_TRUE(PumpUntil([&] { return Pending.size() == 1; }));
  Updater->Cancel();
  EXPECT_EQ(Updater->GetState(), ELumivaleUpdateState::Idle);
  // Cancel does not take the function back from the scheduler, so it still fires. It must see that
  // its download is over and send nothing: the request count below stays at 1.
  FireRetry();
  PumpFor(0.2);
  EXPECT_EQ(Updater->GetState(), ELumivaleUpdateState::Idle);
  EXPECT_EQ(Server.RequestsTo("GET", "/files/updates/").size(), 1u);
  Updater->Cancel();  // not downloading: nothing
  EXPECT_FALSE(Updater->RunInstaller());
}

TEST_F(UpdaterTest, WhatIsOnDiskDecidesWhereTheDownloadBegins) {
  Server.OfferInstaller("available", "2.0.0", Installer);
  const FLumivaleAppStatus Status = Offered();
  const std::string Upper = [&] {
    std::string Text = Status.Sha256;
    // The cast keeps toupper defined, which a negative char would not.
    for (char& C : Text) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    return Text;
  }();
  struct FCase {
    const char* Name;
    std::string Marker;
    size_t PresentBytes;  // of the real installer, or more than it
    std::string Range;    // of the one request, or "none" when nothing is fetched
  };
  // The marker is compared without regard to letter case, and the file's length then decides:
  // shorter than the offer resumes at its end, equal goes straight to the check, longer starts
  // over. A marker that differs starts over whatever the length.
  const FCase Cases[] = {
      {"a matching marker resumes the partial file", Status.Sha256, 1234, "bytes=1234-"},
      {"a marker in other letter case still resumes", Upper, 1234, "bytes=1234-"},
      {"a marker of another file starts over", std::string(64, '0'), 1234, ""},
      {"a complete file is checked without a download", Status.Sha256, Installer.size(), "none"},
      {"a file longer than offered starts over", Status.Sha256, Installer.size() + 10, ""},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The case before leaves Setup.exe without write permission, so it has to be removed before a
    // new one can be written in its place.
    std::filesystem::remove_all(UpdatesFolder());
    std::filesystem::create_directories(Folder("2.0.0"));
    std::ofstream(Folder("2.0.0") + "/sha256") << C.Marker;
    // Copies at most the whole installer, then resize adds the excess: 1234 gives its first 1234
    // bytes, and size + 10 gives all of it with ten x behind.
    std::vector<uint8_t> Present(Installer.begin(), Installer.begin() + std::min(C.PresentBytes, Installer.size()));
    Present.resize(C.PresentBytes, 'x');
    std::ofstream(Folder("2.0.0") + "/Setup.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(Present.data()), static_cast<std::streamsize>(Present.size()));
    Server.ClearRequests();
    // A new updater has no memory of earlier downloads, so the files on disk alone decide how it
    // begins.
    auto Fresh = std::make_shared<FLumivaleUpdater>();
    Fresh->Start(Client.get(), Status);
    ASSERT_TRUE(PumpUntil([&] { return Fresh->GetState() == ELumivaleUpdateState::Ready; }));
    const auto Requests = Server.RequestsTo("GET", "/files/updates/");
    const auto Downloaded = std::vector{ELumivaleUpdateState::Downloading, ELumivaleUpdateState::Preparing, ELumivaleUpdateState::Ready};
    if (C.Range == "none") {
      EXPECT_TRUE(Requests.empty());
      // Skips the first entry, Downloading: with nothing to fetch the record starts at Preparing.
      EXPECT_EQ(Fresh->GetStatesPassed(), std::vector(Downloaded.begin() + 1, Downloaded.end())) << "straight on to the check";
    } else {
      EXPECT_EQ(Fresh->GetStatesPassed(), Downloaded);
      ASSERT_EQ(Requests.size(), 1u);
      EXPECT_EQ(Requests[0].Header("range"), C.Range);
    }
    EXPECT_EQ(ReadTestFile(Folder("2.0.0") + "/Setup.exe"), std::string(Installer.begin(), Installer.end()));
  }
}

TEST_F(UpdaterTest, AFileThatFailsItsCheckIsDeletedAndNeverRuns) {
  std::vector<uint8_t> Tampered = Installer;
  // Flips one bit in the middle, which lies in the padding: an x becomes a y. The length is
  // unchanged and the script would still run, so only the check can stop it.
  Tampered[Tampered.size() / 2] ^= 1;
  struct FCase {
    const char* Name;
    std::function<void()> Offer;
    ELumivaleUpdateFailure Failure;
  };
  // The offer always describes Installer; the fourth argument is what is served instead. One
  // surplus byte already fails as Download, while a wrong digest or signature gets as far as
  // Check.
  const FCase Cases[] = {
      {"one byte changed", [&] { Server.OfferInstaller("available", "2.0.0", Installer, &Tampered); },
       ELumivaleUpdateFailure::Check},
      {"served longer than offered", [&] {
         std::vector<uint8_t> Longer = Installer;
         Longer.push_back('\n');
         Server.OfferInstaller("available", "2.0.0", Installer, &Longer);
       }, ELumivaleUpdateFailure::Download},
      {"signed by another key", [&] {
         Server.OfferInstaller("available", "2.0.0", Installer);
         // A second test platform is built just for its key, so the offer's signature no longer
         // matches the key the updater reads.
         Content.WriteSigningKey(FTestPlatform().GetSigningKeyBase64());
       }, ELumivaleUpdateFailure::Check},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Puts the right key back before the case's Offer runs, because Offer may replace it.
    Content.WriteSigningKey(Server.GetSigningKeyBase64());
    C.Offer();
    auto Fresh = std::make_shared<FLumivaleUpdater>();
    Fresh->Start(Client.get(), Offered());
    ASSERT_TRUE(PumpUntil([&] { return Fresh->GetState() == ELumivaleUpdateState::Failed; }));
    EXPECT_EQ(Fresh->GetFailure(), C.Failure);
    EXPECT_FALSE(std::filesystem::exists(Folder("2.0.0") + "/Setup.exe"));
    // Only the installer is deleted; the marker may stay, since without a file there is nothing to
    // resume.
    EXPECT_TRUE(std::filesystem::exists(Folder("2.0.0") + "/sha256"));
    EXPECT_FALSE(Fresh->RunInstaller());
  }
  // A signature that is no base64, and a digest of another kind of letters, both fail the check.
  Content.WriteSigningKey(Server.GetSigningKeyBase64());
  Server.OfferInstaller("available", "2.0.0", Installer);
  FLumivaleAppStatus Broken = Offered();
  // Swaps the first two characters for ones outside the base64 alphabet and keeps the length.
  Broken.Signature = "!!" + Broken.Signature.substr(2);
  Updater->Start(Client.get(), Broken);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Updater->GetFailure(), ELumivaleUpdateFailure::Check);
  // Covers all the cases above: a script that had run would have left this record.
  EXPECT_FALSE(std::filesystem::exists(Home.Path() + "/ran.txt"));
}

TEST_F(UpdaterTest, AnInstallerChangedAfterItsCheckIsNotStarted) {
  Server.OfferInstaller("available", "2.0.0", Installer);
  Updater->Start(Client.get(), Offered());
  ASSERT_TRUE(SettlesIn(ELumivaleUpdateState::Ready));
  const std::string Path = Folder("2.0.0") + "/Setup.exe";
  // The checked file is read-only, so the test must first give itself write permission. The line
  // appended next is valid shell, so the script would still run if RunInstaller did not check it
  // again.
  std::filesystem::permissions(Path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  std::ofstream(Path, std::ios::binary | std::ios::app) << "echo more\n";
  EXPECT_FALSE(Updater->RunInstaller());
  EXPECT_EQ(Updater->GetState(), ELumivaleUpdateState::Failed);
  EXPECT_EQ(Updater->GetFailure(), ELumivaleUpdateFailure::Check);
  EXPECT_FALSE(std::filesystem::exists(Path));
  PumpFor(0.2);
  EXPECT_FALSE(std::filesystem::exists(Home.Path() + "/ran.txt"));
}

TEST_F(UpdaterTest, TooLittleFreeSpaceStopsBeforeAnyDownload) {
  Server.OfferInstaller("available", "2.0.0", Installer);
  const FLumivaleAppStatus Status = Offered();
  // The updater wants three times the installer's size free. One byte less fails and exactly that
  // much is enough.
  const uint64_t Needed = 3 * Installer.size();
  // The failing case comes first on purpose: the check that no request was made would not hold
  // after the download of the second.
  for (const auto& [Free, Wanted] : {std::pair{Needed - 1, ELumivaleUpdateState::Failed}, std::pair{Needed, ELumivaleUpdateState::Ready}}) {
    auto Fresh = std::make_shared<FLumivaleUpdater>();
    Fresh->SetFreeSpaceProbe([Free = Free](const std::string&) { return std::optional<uint64_t>(Free); });
    Fresh->Start(Client.get(), Status);
    ASSERT_TRUE(PumpUntil([&] { return Fresh->GetState() == Wanted; }));
    if (Wanted == ELumivaleUpdateState::Failed) {
      EXPECT_EQ(Fresh->GetFailure(), ELumivaleUpdateFailure::Space);
      EXPECT_TRUE(Server.RequestsTo("GET", "/files/updates/").empty());
    }
  }
  // The real volume cannot hold a petabyte installer.
  FLumivaleAppStatus Huge = Status;
  // The 1 must be 64 bits wide, as shifting an int by 50 is undefined. The failure is read without
  // pumping, so Start has to find the lack of space before it returns.
  Huge.Size = int64_t{1} << 50;
  Updater->Start(Client.get(), Huge);
  EXPECT_EQ(Updater->GetFailure(), ELumivaleUpdateFailure::Space);
}

TEST_F(UpdaterTest, OnlyAnInstallableOfferWithAPlainVersionStartsAndOtherVersionsGo) {
  Server.OfferInstaller("available", "2.0.0", Installer);
  FLumivaleAppStatus Status = Offered();
  std::filesystem::create_directories(UpdatesFolder() + "/1.0.0");
  std::filesystem::create_directories(UpdatesFolder() + "/2.0.0-OLD");
  std::filesystem::create_directories(UpdatesFolder() + "/2.0.0");
  // The version becomes a folder name under UpdatesFolder(), so names with a slash or made of dots
  // would point elsewhere. Such an offer leaves the state Idle and deletes nothing.
  for (const char* Bad : {"..", "../../escape", "a/b", "."}) {
    FLumivaleAppStatus Hostile = Status;
    Hostile.Latest = Bad;
    Updater->Start(Client.get(), Hostile);
    EXPECT_EQ(Updater->GetState(), ELumivaleUpdateState::Idle) << Bad;
  }
  FLumivaleAppStatus NoDigest = Status;
  // 63 hex digits cannot be a SHA-256, so the offer is not installable.
  NoDigest.Sha256.pop_back();
  Updater->Start(Client.get(), NoDigest);
  EXPECT_EQ(Updater->GetState(), ELumivaleUpdateState::Idle);
  EXPECT_TRUE(std::filesystem::exists(UpdatesFolder() + "/1.0.0"));

  Status.Latest = "2.0.0";
  Updater->Start(Client.get(), Status);
  ASSERT_TRUE(SettlesIn(ELumivaleUpdateState::Ready));
  EXPECT_FALSE(std::filesystem::exists(UpdatesFolder() + "/1.0.0"));
  // Folders are kept by their exact name; beginning with the offered version is not enough.
  EXPECT_FALSE(std::filesystem::exists(UpdatesFolder() + "/2.0.0-OLD"));
  EXPECT_TRUE(std::filesystem::exists(UpdatesFolder() + "/2.0.0"));
  EXPECT_FALSE(std::filesystem::exists(Home.Path() + "/escape"));
}

}  // namespace
