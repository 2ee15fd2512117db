// WalletApp: the whole state of the user interface, owned by the GUI thread.
// Nothing else survives from one frame to the next.
#pragma once

#include <imgui.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "app/jobs/job_progress.h"
#include "app/jobs/open_wallet.h"
#include "app/jobs/send_payment.h"
#include "app/jobs/wallet_services.h"
#include "app/screens/phrase_window.h"
#include "app/screens/send_dialog_state.h"
#include "app/screens/send_preview.h"
#include "app/screens/speed_up_state.h"
#include "app/ui/backdrop_picture.h"
#include "app/ui/secret_text.h"
#include "app/ui/status_detail.h"
#include "app/ui/texts.h"
#include "bitcoin/network.h"

namespace app {

// Turns decoded pixels into a texture of the renderer: linear filtering,
// clamp-to-edge, no mipmaps. The window supplies an OpenGL one; tests a fake.
using TextureUploader = std::function<ImTextureID(const RgbaImage&)>;

struct WalletApp {
  // Null until the picture, decoded on a worker thread once the window shows
  // its first interface frame, has been uploaded by a frame
  // (start_background_decoding, show_background_when_decoded).
  ImTextureID background = nullptr;
  std::future<RgbaImage> background_pixels;
  TextureUploader upload_texture;
  std::optional<OpenWallet> open_wallet;
  std::optional<WalletJobReceiver> job_receiver;
  // The running job's new phrase, if it creates a wallet; taken like the
  // result, and dropped with it.
  std::optional<NewPhraseReceiver> phrase_receiver;
  // How far the running (or last) job has come, as it reports it.
  std::shared_ptr<JobProgress> job_progress;
  // A new wallet's phrase that no open wallet holds yet: from its arrival
  // while the job still runs until the job's open wallet takes it over, or
  // for good when the job fails after writing the vault. Released when the
  // user confirms the backup.
  std::optional<platform::SecretBuffer> backup_phrase;
  // The payment being built and broadcast; while present the open wallet's
  // LoadedWallet is with the worker, and nothing may close the wallet.
  std::optional<SendReceiver> send_job;
  // Tor, synchronisation and broadcast; tests replace them.
  WalletServices services = product_wallet_services();

  SecretText password{PASSWORD_CAPACITY};
  SecretText password_confirm{PASSWORD_CAPACITY};
  std::string status = texts::STATUS_READY;
  // The whole cleaned text behind `status` when a detail from a lower layer
  // was cut for the line (set_status_with_detail).
  StatusWithWhole status_whole;
  // The status details window, opened from the status line, and the whole
  // status as it read when opened.
  bool status_details_open = false;
  std::string status_details_text;
  std::string donation_address;
  std::string donation_input;
  std::string send_recipient;
  std::string send_amount;
  std::string send_fee_rate = "5";
  // The fee and total shown under the send dialog's fields.
  SendPreview send_preview;
  // What was reviewed when the acknowledgement was ticked; MAX's fill.
  SendDialogState send_dialog;
  SecretText restore_phrase{PHRASE_CAPACITY};
  SecretText restore_password{PASSWORD_CAPACITY};
  SecretText restore_confirm{PASSWORD_CAPACITY};

  Language language = Language::Russian;
  bool use_tor = true;
  bitcoin::NetworkKind network = bitcoin::NetworkKind::Bitcoin;
  bool busy = false;
  bool support_open = false;
  bool backup_open = false;
  bool backup_confirmed = false;
  bool send_open = false;
  bool send_confirmed = false;
  bool restore_open = false;
  // History window shown; it closes with the wallet.
  bool history_open = false;
  // SPEED UP of a pending payment: its dialog.
  SpeedUpState speed_up;
  // Receive window shown (RECEIVE); it closes with the wallet. Its amount
  // field is emptied whenever RECEIVE opens it.
  bool receive_open = false;
  std::string receive_amount;
  // SHOW PHRASE: its password, check and shown words.
  PhraseWindowState phrase_window;
};

// Sets the status to the localised `prefix`, `separator` and `detail` as the
// status line shows a lower layer's text (tr_with_detail), and keeps the
// whole cleaned text for the status details window.
void set_status_with_detail(WalletApp& app, const Text& prefix, const char* separator,
                            const std::string& detail);

// The whole text behind the status line: what set_status_with_detail kept,
// while the status is still the one it was kept for; else the status itself.
const std::string& whole_status(const WalletApp& app);

// Builds the state once, before the first frame: installs the theme and
// keyboard navigation on the current GUI context, keeps `upload_texture` for
// the background, reads the donation address file (donation_address_path) and
// sets every other start value.
WalletApp create_app(const TextureUploader& upload_texture);

// Starts decoding the background on a worker thread, unless it is shown or
// being decoded already. The window calls it once its first interface frame
// is on screen: decoding takes as long as everything before that frame
// together and would compete with it for the processor, so the first frames
// show the window's plain colour instead.
void start_background_decoding(WalletApp& app);

// Uploads the background once its decoding has finished; true when a texture
// is there. With `wait`, waits for the decoder first.
bool show_background_when_decoded(WalletApp& app, bool wait = false);

}  // namespace app
