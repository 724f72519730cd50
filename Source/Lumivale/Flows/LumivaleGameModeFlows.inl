// Members of ALumivaleGameMode that belong to the flows (sign-in and session, model list and
// demos, opening a model) and to its face as the screen host. Included inside the class body of
// Shell/LumivaleGameMode.h only; the bodies are in the Flows/*.cpp files.
 public:
  // --- Screen host (ILumivaleScreenHost) ---
  bool IsSignedIn() const override;
  std::string GetFirstName() const override;
  std::string GetLastName() const override;
  std::string GetDisplayName() const override;
  std::string GetEmail() const override;
  std::string GetOrganizationName() const override;
  std::string GetServerBadge() const override;
  std::string GetServerName() const override;
  std::string GetLengthUnit() const override;
  std::string GetVersion() const override;
  std::string GetWebsite() const override;
  std::string GetAvailableVersion() const override;
  bool IsOverlayShown() const override;
  bool IsRecording() const override;
  bool AreControlsHidden() const override;
  bool HasSun() const override;
  bool IsSunPanelOpen() const override;
  bool IsSurroundingsPanelOpen() const override;
  bool AreDetailsShown() const override;
  bool IsViewingFree() const override;
  bool IsKeysPanelOpen() const override;
  bool IsShotsPanelOpen() const override;
  bool IsFlying() const override;
  bool CanConfigureOnWeb() const override;
  bool CanRefresh() const override;
  bool IsRefreshing() const override;
  bool CanShareCapture() const override;
  bool AlwaysTrue() const override;
  bool IsKeepSignedIn() const override;
  void CloseMenu() override;
  void OpenMenu() override;
  void ToggleControls() override;
  void ToggleSunPanel() override;
  void ToggleSurroundingsPanel() override;
  bool ToggleDetails() override;
  void ToggleKeysPanel() override;
  void ToggleShotsPanel() override;
  void ToggleWalkFly() override;
  void CloseModel() override;
  void ShowSettings() override;
  void LeaveToSignIn() override;
  void SignOut() override;
  void Quit() override;
  void OpenWebsite() override;
  void InstallUpdate() override;
  void ConfigureOnWeb() override;
  void Refresh() override;
  void TakePicture() override;
  void ToggleVideoRecording() override;
  void ShareCapture() override;
  void SetKeepSignedIn(bool bKeep) override;
  void ApplyWalkSettings(const FLumivaleWalkSettings& Settings) override;
  void ScheduleSurroundingsRefresh() override;
  void OpenReport() override;

  // --- Sign-in and session ---
  void ShowSignIn();
  void SignInWithPassword(const std::string& User, const std::string& Password, bool bKeep);
  // Variant 1: straight to Google; 2: account creation.
  void StartBrowserSignIn(ELumivaleSignInVariant Variant, bool bKeep);
  // True when the link was a browser sign-in reply (consumed whether it was accepted or not).
  bool TakeSignInReply(const std::string& Link);
  void OnBrowserSignInEnded(bool bOk, const std::string& Reason);
  void OnSignedIn(bool bOk, const std::string& Reason, const std::string& TypedUser);
  void OnSessionRestored(bool bOk, const std::string& Reason);
  // "serverUnreachable" when the reason is "unreachable" (ignoring case), else the key's text.
  static std::string ReachabilityText(const std::string& Reason, const std::string& Key);
  void OnServerChosen(const std::string& ServerName);
  void ExploreDemos();
  void SignInFromModels();
  void OnSessionEnded();

  // --- Model list and demos ---
  void ShowModels();
  void OnModelsListed(bool bOk, const std::vector<FLumivaleModelEntry>& Entries, const std::string& Reason);
  void RequestDemoPictures();
  void OnDemoPicture(const std::string& Id, const FLumivaleResponse& Response);
  void OnModelPicture(int64_t Id, const FLumivaleResponse& Response);
  // Opens the menu card with the focus on it; the model view's back action.
  void ShowMenuFromModels();
  void ShowMenu(bool bFocusNow);

  // --- Opening a model ---
  using FLumivaleOpenCompletion = std::function<void(FLumivaleResponse&)>;
  using FLumivaleOpenProgress = std::function<void(uint64_t Received, uint64_t Total)>;
  // Starts the platform request of an opening and gives its cancel handle.
  using FLumivaleOpenStart =
      std::function<std::shared_ptr<FLumivaleRequestHandle>(FLumivaleOpenCompletion, FLumivaleOpenProgress)>;
  void OpenModel(const FLumivaleModelEntry& Entry);
  void OpenDemo(const FDemo& Demo);
  void BeginOpening(const std::string& Title, const std::optional<FDemo>& Demo, const FLumivaleOpenStart& Start);
  void ShowLoadingScreen(const std::string& Title);
  void OnOpenProgress(int32_t Generation, uint64_t Received, uint64_t Total);
  void OnOpenDownloaded(int32_t Generation, const FLumivaleShownModel::FEntry& Entry, FLumivaleResponse& Response);
  void OnScenePlaced(bool bOk, int32_t Generation);
  void TickPlacingProgress();
  void CancelOpening();
  void StopOpeningRequests();
  void CloseWithMessage(const std::string& Message, bool bForced);
  bool FitViewToModel(FVector& Centre, FVector& Extent);
  void PlacePersonAtStart();
  // The room follows the scene and the person's walking area follows the room.
  void ApplyPersonBounds();
  // A walking person standing outside the room is moved into it; true when moved.
  bool UpdateRoom();
  ALumivaleRoom* GetRoom() const;
  ALumivaleSurroundings* GetSurroundings() const;
  // The surroundings: the model's sun and weather, the ground under the model, and the ground,
  // pad and plants of the effective settings.
  void SpawnSurroundings(UWorld& World);
  void ApplySceneSun(std::optional<int64_t> Date = std::nullopt, std::optional<double> Hour = std::nullopt);
  void SetSunHour(bool bFree);
  FVector CurrentSunDirection() const;
  std::optional<FSurroundingsSettings> GetModelSurroundings() const;
  std::optional<FSurroundingsSettings> GetSurroundingsSettings() const;
  void ApplyGround(const FVector& Centre, const FVector& HalfSize);
  void PlaceSurroundings();
  void ApplySurroundingsChoices();
  void ScheduleSurroundingsApply();
  // The neighbouring building (LumivaleBuildingFlow.cpp): spawned at play start, given the
  // effective settings' building for the placed model, and its changes taken in.
  void SpawnBuilding(UWorld& World);
  void ApplyNeighbourBuilding();
  // The shown model's link server, else its server, else the platform client's.
  std::string GetBuildingServer() const;
  void OnBuildingChanged();
  ALumivaleBuilding* GetBuilding() const;
  // The building's plot while it stands; not valid otherwise.
  FPlanRect BuildingPlot() const;
  // The larger of Radius and half the plan diagonal of the standing building's plot.
  float RadiusWithBuilding(float Radius) const;
  // The floor the person falls to where nothing is under them: the surroundings' ground level.
  float FallbackFloor() const;

  // --- Sun and surroundings panels (LumivaleSunPanelFlow.cpp, LumivaleSurroundingsPanelFlow.cpp) ---
  void CloseSunPanel();
  void CloseSurroundingsPanel();
  // Days, then months, on from the sun's date; a month on keeps the day within the new month.
  void StepSunDate(int32_t Days, int32_t Months);
  std::string SunTimeText() const;
  std::string SunDateText() const;
  // Latitude, longitude and the time-zone name of the model's place.
  std::string SunPlaceText() const;
  // "%02d:%02d" of the hour in whole minutes (halves up), the day's end as 00:00.
  static std::string SunTimeTextOf(double Hour);
  // "%Y-%m-%d" of a date-time.
  static std::string SunDateTextOf(int64_t Date);
  // Midnight of the date so many months on (the day clamped to the month), then so many days on.
  static int64_t SteppedSunDate(int64_t Date, int32_t Days, int32_t Months);
  int32_t CurrentLookIndex() const;
  void OnLookChosen(int32_t Index);
  std::string GroundText() const;
  void OnGroundStep(int32_t Direction);
  std::string PadText() const;
  // Steps through the pad list the panel was opened with: no pad, then the pad surfaces.
  void OnPadStep(const std::vector<std::string>& PadChoices, int32_t Direction);
  bool HasRoomParts() const;
  // The room is chosen (or not chosen against) and the model has room parts.
  bool IsRoomOn() const;
  std::string RoomText() const;
  void OnRoomToggle();
  bool CanChooseBuilding() const;
  std::string BuildingText() const;
  void OnBuildingToggle();
  // A surface's localised name, or the fallback for an id the catalogue does not know.
  static std::string SurfaceText(const std::string& SurfaceId, const std::string& Fallback);
  // The element Direction steps away from Current, wrapping at both ends; from a value not in
  // the list, forward lands on the first element and back on the last. Empty for an empty list.
  static std::string StepInList(const std::vector<std::string>& List, const std::string& Current, int32_t Direction);
  const std::shared_ptr<SLumivaleSunPanel>& GetSunPanel() const { return SunPanel; }
  const std::shared_ptr<SLumivaleSurroundingsPanel>& GetSurroundingsPanel() const { return SurroundingsPanel; }
  static std::string ModelSizeText(const FVector& Extent, const FSceneDescription& Description);
  void TickLightPreparing();
  // Bytes as MiB with one fractional digit, grouped by the current culture.
  static std::string FormatMebibytes(uint64_t Bytes);
  // Clears the loading busy flag, stops the card's timer and takes the card down.
  void CloseLoadingScreen();
  // After the placed report the card stays until a frame of the view has drawn the placed model
  // whole (every mesh and every texture's mip chain on the GPU), asked once a frame. A world no
  // view draws has nothing to wait for; a card still waiting after UploadWaitSeconds goes anyway.
  void CloseLoadingScreenWhenDrawnWhole();
  void AwaitWholeModelFrame(uint64_t SeenFrame, double Since);
  bool bLoadingAwaitsUploads = false;
  // Once a run, in a frame under the loading card after the download: the overlay (and the keys
  // help, when it will open by itself) painted where nobody sees it, so that the frame of the
  // placed report does not also pay for reading their icons and making their fonts' glyphs.
  void PaintOverlayUnseen(const std::string& Title);
  void PrepareIconsWhileOpening();
  bool bOverlayPaintedUnseen = false;
  bool bPaintingOverlayUnseen = false;  // the overlay is painted as it shows once placed

  // --- Incoming links ---
  // The link timer's work: raises the window when a second start asked for it, hands the
  // browser's sign-in replies to sign-in and opens the last open link of the batch; every
  // queued link is taken once.
  void PollIncomingLinks();
  // Opens a "korvix-lumivale://open?" link over whatever is shown; its server must be one of
  // the configured ones, and that entry's address is the only one used for it.
  void OpenLink(const std::string& Link);
  void OnLinkDownloaded(int32_t Generation, const std::string& Server, const std::string& Link, FLumivaleResponse& Response);

  // --- Live follow ---
  void TickLiveFollow();
  // Keeps the matching events stream open and starts a check when one is due.
  void UpdateLiveFollow();
  ELumivaleFollowKind CanFollowLive() const;
  void OpenEventStream(const std::string& Key, const std::string& Server, const std::string& Query, bool bWithAuth);
  void CloseEventStream();
  void OnStreamEvent(const std::string& Name);
  void OnStreamEnded();
  void OnWatchFinished(int32_t Generation, ELumivaleFollowKind Kind, bool bLinkKnown, FLumivaleResponse& Response);
  void OnSceneReplaced(bool bOk, int32_t Generation);
  // Minimised: the stream closes and checks stop; back from minimised: a check at once.
  void OnWindowStateChanged(ELumivaleWindowState State);
  // The follow clock: seconds of the world's time, which only moves forward.
  double FollowNow() const;

  // --- Updates and requirements (LumivaleUpdateFlow.cpp) ---
  // Asks for the status of this version on the current server (not once an update is required).
  void CheckForUpdate();
  void OnUpdateChecked(const FLumivaleAppStatus& Status, const std::string& Server);
  // Once per run (a "required" status or the first answer 426): stops a recording, closes the
  // menu, settings, loading card and update notice, stops the opening requests and the timers of
  // links, updates and live follow, and puts up the blocking card.
  void EnterUpdateRequired(const std::string& DownloadUrl);
  bool IsUpdateRequired() const { return UpdateRequiredCard != nullptr; }
  void ShowUpdateRequired();
  // The notice beside the model list while a version is offered and not dismissed.
  void ShowUpdateNotice();
  void CloseUpdateNotice();
  void StartUpdateDownload();
  // The offered download page, when it is a web address; else the web site's download page.
  void OpenDownloadPage();
  FLumivaleUpdateView MakeUpdateView();
  float UpdateProgressOf() const;
  void ShowCannotShow();
  void OpenRequirementsPage();
  const FLumivaleAppStatus& GetAppStatus() const { return AppStatus; }
  const std::shared_ptr<FLumivaleUpdater>& GetUpdater() const { return Updater; }
  const std::shared_ptr<SLumivaleUpdateNotice>& GetUpdateNotice() const { return UpdateNotice; }
  const std::shared_ptr<SLumivaleUpdateRequired>& GetUpdateRequiredCard() const { return UpdateRequiredCard; }
  const std::shared_ptr<SLumivaleCannotShow>& GetCannotShowCard() const { return CannotShowCard; }

  // --- Problem reports (LumivaleReportFlow.cpp) ---
  // The card, after a screenshot of the window with its interface when asked and possible.
  void ShowReportCard(const std::string& Title, bool bWithScreenshot);
  void OnReportScreenshot(int32_t Width, int32_t Height, const std::vector<FColor>& Pixels);
  void ShowReportCardNow();
  void SendReport(const std::string& Text);
  void OnReportSent(bool bOk);
  void CloseReportCard();
  // Two seconds after a start that follows an unclean end, the card offers itself.
  void OfferReportAfterUncleanEnd();
  const std::shared_ptr<SLumivaleReportCard>& GetReportCard() const { return ReportCard; }

  // --- Menu, settings and the keys panel ---
  void CloseSettings();
  void CloseKeysPanel();

  // --- Capture and sharing ---
  void OnPictureTaken(bool bSaved, std::shared_ptr<UTexture2D> Thumbnail, const std::string& Path);
  // Keeps a written picture or video as the capture record and shows it on the capture card.
  void OnCaptureSaved(bool bSaved, std::shared_ptr<UTexture2D> Thumbnail, const std::string& Path, bool bIsVideo);
  void ShowCaptureCard();
  void CloseCaptureCard();
  void SetCaptureStatus(const std::string& Text, const FLumivaleProgress& Progress);
  void UpdateRecordingPill();
  void OnUploadProgress(int64_t Sent, int64_t Total, const std::string& Path);
  void OnUploadAnswered(int64_t Id, const std::string& Path);
  void ShareUploadedCapture();
  void OnShareGranted(bool bGranted, const std::string& Link, const std::string& Path);
  // Sign-out and the end of a session: a running upload is no longer shown as running.
  void AbortCaptureUpload();
  // The placed model's logo is fetched for the stamp of later pictures and videos.
  void ApplyPictureLogo();
  void OnPictureLogoArrived(const FLumivaleResponse& Response, const FLumivalePictureLogo& Logo);
  const FLumivaleCaptureRecord& GetCaptureRecord() const { return CaptureRecord; }
  const std::shared_ptr<SLumivaleCaptureCard>& GetCaptureCard() const { return CaptureCard; }

  // --- Shots panel and tour ---
  // The model's own shots, else four default shots around it (framed 16:9 for a recording).
  std::vector<FLumivaleShot> GetShots(bool bFor169) const;
  void ShowShotsPanel(int32_t Index);
  void CloseShotsPanel();
  // The shots or what they show may have changed: thumbnails are made again at the next showing.
  void RefreshShotsPanel();
  void MakeShotThumbnails(const std::vector<FLumivaleShot>& Shots);
  void StartThumbnailTicker();
  bool TickShotThumbnail(int32_t& Counter);
  void OnShotChosen(int32_t Index);
  // Seconds below 0: from the length of the way.
  void GoToShot(const FLumivaleShot& Shot, float Seconds);
  void PlayShots(bool bRecord);
  void StepShotsTour(const FLumivaleShot& Shot);
  void NextTourStep();
  void StopShotsTour();
  // The depth-of-field volume of pictures and recorded tours, on or off.
  void SetSoftBackground(bool bOn);
  void UpdateSoftBackground();
  struct FSoftBackgroundView {
    float Focus = 1;        // cm
    float SensorWidth = 0;  // mm
    float Fstop = 2.8f;
  };
  FSoftBackgroundView SoftBackgroundView(const FCameraSettings& Lens, const FLumivaleLookTarget& Look, const FVector& Eye,
                                         const FVector& Forward, float Focus) const;
  bool IsTourRunning() const { return TourIndex != -1; }
  const std::vector<FLumivaleShot>& GetTourWay() const { return TourWay; }
  const std::shared_ptr<SLumivaleShotsPanel>& GetShotsPanel() const { return ShotsPanel; }
  APostProcessVolume* GetSoftBackground() const { return SoftBackground; }
  const std::vector<std::shared_ptr<UTextureRenderTarget2D>>& GetShotPictures() const { return ShotPictures; }

  // --- The person ---
  // Binds the person's back, transition, mode and hold-mouse events, once per game mode.
  void BindPersonEvents(ALumivalePerson* Person);
  void OnPersonBack();
  void OnHoldMouse();
  void OnPersonArrived(bool bCompleted);
  void OnPersonModeChanged();
  // Gives the person the keys of the action table, once per game mode.
  void RegisterKeyActions();
  // A registered key was pressed: the table is built again and the row runs when available.
  void RunKeyAction(const std::string& Id);

  // --- The window ---
  // Activation gives the keyboard back to the top layer on the next frame.
  void OnApplicationActivated(bool bActivated);

  // --- The walking-speed governor ---
  // Registers the per-frame governor over a fresh state for this run.
  void StartWalkingSpeedGovernor();
  // One frame of it; always keeps ticking.
  bool TickWalkingSpeed(float DeltaSeconds, FLumivaleWalkingSpeed& State);

  // --- What the flows and their tests read ---
  ULumivalePlatform* GetPlatformClient() const;
  FLumivaleLayers* GetLayers() const { return Layers.get(); }
  ALumivaleScene* GetScene() const;
  bool IsSignInBusy() const { return bBusy; }
  const std::shared_ptr<SLumivaleSignIn>& GetSignInScreen() const { return SignInScreen; }
  const std::shared_ptr<SLumivaleModels>& GetModelsScreen() const { return ModelsScreen; }
  const std::shared_ptr<SLumivaleLoading>& GetLoadingScreen() const { return LoadingScreen; }
  const std::shared_ptr<SLumivaleOverlay>& GetOverlay() const { return Overlay; }
  const std::shared_ptr<SLumivaleMenu>& GetMenuCard() const { return MenuCard; }
  const std::shared_ptr<SLumivaleSettings>& GetSettingsCard() const { return SettingsCard; }
  const std::shared_ptr<SLumivaleKeysPanel>& GetKeysPanel() const { return KeysPanel; }
  const std::vector<FLumivaleModelEntry>& GetModelList() const { return ModelList; }

 private:
  // Begin and end of play for the flows: the layer stack, the capture, the platform client's
  // events, the scene actor; the sign-in screen last.
  void BeginFlows();
  void EndFlows();
  // The teardown of a shown or opening model shared by "back to models" and a sign-in that ends
  // while a model is open: recording stopped and saved, requests stopped, the scene emptied.
  void TearDownModel();
  void ClearSceneActors();
  // A brush of the decoded picture, kept alive by the game instance under the key; none when
  // the bytes are no picture.
  std::shared_ptr<const FSlateBrush> CacheDecodedPicture(const std::string& Key, const std::vector<uint8_t>& Bytes);
  // Runs the step on the next frame while the game mode exists.
  void RunNextTick(std::function<void(ALumivaleGameMode&)> Step);
  // The brand mark of the content folder, decoded once by the game instance.
  std::shared_ptr<const FSlateBrush> LoadBrandMark();
  void EnterSignedIn();

  // Capture and sharing.
  static void ShowCaptureInFolder(const std::string& Path);
  bool IsUploadOf(const std::string& Path) const;
  std::string CaptureLogoServer() const;
  FLumivaleCaptureRecord CaptureRecord;
  std::shared_ptr<UTexture2D> CapturePreview;
  std::shared_ptr<const FSlateBrush> CapturePreviewBrush;
  std::shared_ptr<SLumivaleCaptureCard> CaptureCard;
  std::string RecordingPath;
  FTimerHandle RecordingPillTimer;

  // Shots panel and tour.
  void CaptureShot(size_t Index);
  FPlayerCameraManager* GetCameraManager() const;
  std::shared_ptr<SLumivaleShotsPanel> ShotsPanel;
  ASceneCapture2D* ShotCamera = nullptr;
  std::vector<std::shared_ptr<UTextureRenderTarget2D>> ShotPictures;
  std::vector<std::shared_ptr<FSlateTexture>> ShotPictureTextures;
  std::vector<std::shared_ptr<const FSlateBrush>> ShotPictureBrushes;
  std::vector<FLumivaleShot> ThumbnailShots;
  std::vector<FLumivaleShot> TourWay;
  FLumivaleShot JumpShot;
  bool bTourSettling = false, bTourHasInside = false, bTourOrbited = false;
  APostProcessVolume* SoftBackground = nullptr;
  FTimerHandle SoftBackgroundTimer;

  std::unique_ptr<FLumivaleLayers> Layers;
  // A side panel shown over the overlay; dismissing it calls Close on the game mode, if it still
  // exists, so the panel's slot empties with it.
  void ShowClosablePanel(const std::shared_ptr<SWidget>& Panel, void (ALumivaleGameMode::*Close)(), uint8_t Keep,
                         int32_t Position);
  // The panel leaves the layers and its slot; nothing happens when none is shown.
  template <class TPanel>
  void ClosePanel(std::shared_ptr<TPanel>& Panel) {
    if (!Panel) return;
    PrunePanel(Panel);
    Panel.reset();
  }
  void PrunePanel(const std::shared_ptr<SWidget>& Panel);
  // Whether the panel is one the layers show now.
  bool IsPanelShown(const std::shared_ptr<SWidget>& Panel) const;
  std::unique_ptr<FLumivaleCapture> Capture;
  TWeakObjectPtr<ALumivaleScene> Scene;
  TWeakObjectPtr<ALumivaleRoom> Room;
  TWeakObjectPtr<ALumivaleBuilding> Building;
  TWeakObjectPtr<ALumivaleSurroundings> Surroundings;
  FSunSettings SunSettings;
  bool bHasSun = false;
  std::shared_ptr<SLumivaleSignIn> SignInScreen;
  std::unique_ptr<FLumivaleBackgroundVideo> SignInVideo;
  std::shared_ptr<SLumivaleModels> ModelsScreen;
  std::vector<FLumivaleModelEntry> ModelList;
  std::shared_ptr<SLumivaleLoading> LoadingScreen;
  std::shared_ptr<SLumivaleOverlay> Overlay;
  std::shared_ptr<SLumivaleMenu> MenuCard;
  std::shared_ptr<SLumivaleSettings> SettingsCard;
  std::shared_ptr<SLumivaleKeysPanel> KeysPanel;
  std::shared_ptr<FLumivaleRequestHandle> OpenRequest;
  bool bLinkModelOpen = false;
  bool bLinkModelOpenBefore = false;
  FVector ModelCentre = FVector::Zero();
  float ModelRadius = 0;
  FLumivaleAppStatus AppStatus;
  std::string StatusServer;  // the server the last status request was sent to
  std::shared_ptr<SLumivaleUpdateNotice> UpdateNotice;
  std::shared_ptr<SLumivaleUpdateRequired> UpdateRequiredCard;  // once set, for the rest of the run
  std::shared_ptr<SLumivaleCannotShow> CannotShowCard;
  std::shared_ptr<FLumivaleUpdater> Updater = std::make_shared<FLumivaleUpdater>();
  std::shared_ptr<SLumivaleReportCard> ReportCard;
  std::shared_ptr<SLumivaleSunPanel> SunPanel;
  std::shared_ptr<SLumivaleSurroundingsPanel> SurroundingsPanel;

 public:
