// The WebKitGTK implementation of the platform layer: window, web view, asset scheme, message
// channel with its isolated-world relay, channel delivery, printing and automation.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>

#include "host/assets/resolver.h"
#include "host/config/identity.h"
#include "host/platform/host.h"
#include "host/platform/page_scripts.h"

namespace zelmora::platform {

namespace {

using bridge::Json;

// Everything below is touched only on the user-interface thread.
struct ViewState {
  // Top-level window holding the view. Destroying it triggers on_window_destroy, which erases this
  // entry, so a view found in the map still has its window.
  GtkWidget* window = nullptr;
  // A channel keeps the value it was made under and falls silent once the two differ. Channel ids
  // start again at 1 in each new page, so without this a message for channel 1 of the old page
  // would reach channel 1 of the new one.
  std::uint64_t generation = 0;  // bumped on every committed navigation
};

// One print of a view's page. done (empty for the page's own window.print()) is called once,
// when the operation has finished.
struct PrintJob {
  WebKitPrintOperation* operation = nullptr;  // owned
  WebKitWebView* view = nullptr;              // checked against the open views before printing
  // Empty leaves paper and margins to the printer's default.
  std::optional<bridge::PrintPage> page;
  bridge::PrintDone done;
  std::optional<std::string> error;  // set by the operation's "failed" signal
  std::string part_path, pdf_path;   // printing to PDF: written to part, renamed to pdf
  // Drops the reference that on_print added or that request_print got by creating the operation,
  // whichever way the job ends.
  ~PrintJob() {
    if (operation) g_object_unref(operation);
  }
};

struct HostState {
  bridge::Dispatcher* dispatcher = nullptr;
  std::span<const assets::AssetEntry> assets;
  Options options;
  WebKitWebContext* context = nullptr;
  WebKitWebView* automation_view = nullptr;  // created at start, handed to the first session
  std::map<WebKitWebView*, ViewState> views;
  // True only while gtk_main() runs. It tells a window closed during use from the teardown in
  // run(), and makes quit(), restart() and request_print() refuse work outside the loop.
  bool running = false;
  int exit_code = 0;
  bool restart = false;
  // Printing: one job at a time, the rest wait in order.
  bool printing = false;
  std::deque<std::unique_ptr<PrintJob>> print_queue;
  unsigned print_count = 0;
};

// Points at the HostState on run()'s stack and is null outside run(). Queued functions can outlive
// the state they were queued for, so they test this pointer before using it.
HostState* g_state = nullptr;

std::string dump(const Json& value) {
  return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

// Queues fn for a later turn of the user-interface thread's loop; callable from any thread.
// Queued functions run in the order they were queued.
void on_ui_thread(std::function<void()> fn) {
  // On the heap because the call outlives this frame. GLib frees it through the destroy callback
  // below once the source is removed.
  auto* boxed = new std::function<void()>(std::move(fn));
  // Idle sources normally have a lower priority. At the default priority, these calls do not wait
  // until the loop has nothing else to do.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Removes the source after one call; otherwise the function would run again on each turn
        // of the loop.
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// ---- asset scheme -------------------------------------------------------------------------------

void serve_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  // The answer for a foreign origin: status 500 with an empty body, unless the origin check below
  // lets serve_asset replace it.
  assets::AssetResponse response{500, "", ""};
  if (bridge::origin_of(uri) == config::kAssetOrigin) {
    response = assets::serve_asset(
        assets::request_path_of(uri), g_state->assets,
        [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  }
  // The body moves into a heap string that the GBytes takes over, so it is not copied and stays
  // alive as long as WebKit is still reading the stream.
  auto* body = new std::string(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Any status other than 200 is sent as a plain 500 without a content type.
  if (response.status == 200) {
    webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
    soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
    webkit_uri_scheme_response_set_status(reply, 200, "OK");
  } else {
    webkit_uri_scheme_response_set_status(reply, 500, "Internal Server Error");
  }
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", config::kAssetOrigin);
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, reply);
  // The request keeps its own references to what it still needs, so the local ones are dropped
  // here even though the body may not have been read yet.
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- message channel ----------------------------------------------------------------------------

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

// Answers one page call and releases the two references on_script_message took, so it must run
// exactly once for each PendingReply. The answer travels as a JSON string, which the relay script
// parses.
void send_answer(PendingReply pending, const Json& answer) {
  const std::string text = dump(answer);
  JSCValue* value = jsc_value_new_string(pending.context, text.c_str());
  webkit_script_message_reply_return_value(pending.reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(pending.reply);
  g_object_unref(pending.context);
}

// Builds the object the page script unpacks: ok with value, ok with bytes, or not ok with error.
// JSON has no byte type, so bytes go as base64; the bytes 1, 2, 3 become "AQID".
Json answer_of(const bridge::Reply& reply) {
  if (reply.is_error()) return Json{{"ok", false}, {"error", reply.error_text()}};
  if (reply.is_bytes()) {
    const auto& raw = reply.raw();
    // GLib allocates this text. The Json object below copies it, so it can be freed before
    // returning.
    gchar* encoded = g_base64_encode(raw.data(), raw.size());
    Json answer{{"ok", true}, {"bytes", encoded}};
    g_free(encoded);
    return answer;
  }
  return Json{{"ok", true}, {"value", reply.json()}};
}

// Takes one call from the relay script and hands it to the dispatcher. Returning TRUE tells WebKit
// that the reply is handled here, which also covers an answer sent later; the references taken
// first keep the reply and its script context alive until send_answer.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer user_data) {
  auto* view = static_cast<WebKitWebView*>(user_data);
  PendingReply pending{webkit_script_message_reply_ref(reply),
                       JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
  std::optional<bridge::Request> call;
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    call = bridge::parse_call(text);
    g_free(text);
  }
  // Text that is not a string or does not parse is still answered, so the page's promise is
  // rejected instead of waiting forever.
  if (!call) {
    send_answer(pending, Json{{"ok", false}, {"error", "malformed command call"}});
    return TRUE;
  }
  bridge::Request& request = *call;
  // The address comes from the web view and not from the message, so a page cannot claim another
  // one. It is empty while the view has no address.
  const char* uri = webkit_web_view_get_uri(view);
  request.page_url = uri ? uri : "";
  request.webview.native = view;
  // The reply is turned into JSON where the dispatcher calls back, but sent on the user-interface
  // thread, because WebKit and JavaScriptCore objects may be used only there.
  g_state->dispatcher->dispatch(request, [pending](bridge::Reply answer) {
    on_ui_thread([pending, answer = answer_of(answer)] { send_answer(pending, answer); });
  });
  return TRUE;
}

// Makes the host's end of a channel that the page registered under id. Null when the view is no
// longer open.
std::shared_ptr<bridge::Channel> make_channel(bridge::WebViewHandle handle, std::uint64_t id) {
  auto* view = static_cast<WebKitWebView*>(handle.native);
  auto it = g_state->views.find(view);
  if (it == g_state->views.end()) return nullptr;
  // Captured by value: the map entry may be gone by the time a message is sent.
  const std::uint64_t generation = it->second.generation;
  return std::make_shared<bridge::IndexedChannel>([view, generation, id](Json payload) {
    on_ui_thread([view, generation, id, text = dump(payload)] {
      // Messages for a page that has gone (view closed or navigated away) are dropped.
      if (!g_state) return;
      // The view pointer serves only as a lookup key until it is found, so a view destroyed in the
      // meantime is never dereferenced.
      auto found = g_state->views.find(view);
      if (found == g_state->views.end() || found->second.generation != generation) return;
      // Runs in the relay's isolated world, where the relay script defines the object. The &&
      // makes the script do nothing if the relay did not start. For id 3 and payload {"n":1} the
      // call is deliver(3, {"n":1}).
      const std::string script = "window.__zelmoraRelay && window.__zelmoraRelay.deliver(" +
                                 std::to_string(id) + ", " + text + ");";
      webkit_web_view_evaluate_javascript(view, script.c_str(), -1, kBridgeWorld, nullptr, nullptr,
                                          nullptr, nullptr);
    });
  });
}

// ---- printing -----------------------------------------------------------------------------------

void start_next_print();

// Ends the running job: renames its PDF into place, answers its caller, starts the next one.
void finish_print(std::unique_ptr<PrintJob> job) {
  // Only jobs that got as far as choosing a file have a path. One that failed earlier, because its
  // view was gone, has nothing to rename or remove.
  if (!job->pdf_path.empty()) {
    std::error_code ec;
    if (job->error) {
      std::filesystem::remove(job->part_path, ec);
    } else {
      // Both names are in the same folder, so the rename replaces the name in one step. If it
      // fails, the caller gets the error even though the printing itself succeeded.
      std::filesystem::rename(job->part_path, job->pdf_path, ec);
      if (ec) job->error = "printing failed: " + ec.message();
    }
  }
  // Called before the g_state check, so a job that finishes after the loop has ended still answers
  // its caller.
  if (job->done) job->done(job->error);
  if (!g_state) return;  // the loop has ended
  g_state->printing = false;
  // Starting on a later turn lets the current signal handler return first, and keeps a row of jobs
  // with closed views from recursing through start_next_print.
  on_ui_thread([] {
    if (g_state) start_next_print();
  });
}

// Only records the error and leaves the job alone: WebKit emits "finished" after "failed", and
// that handler ends and frees the job.
void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  job->error = std::string("printing failed: ") + (error ? error->message : "unknown error");
  std::fprintf(stderr, "%s\n", job->error->c_str());
}

// Takes back the ownership that start_next_print released, so the job is destroyed when
// finish_print returns.
void on_print_finished(WebKitPrintOperation*, gpointer data) {
  finish_print(std::unique_ptr<PrintJob>(static_cast<PrintJob*>(data)));
}

// The job's paper as a custom GTK page setup, or null for the printer's default.
GtkPageSetup* page_setup_of(const PrintJob& job) {
  // The caller owns the returned setup and must unref it.
  if (!job.page) return nullptr;
  const bridge::PrintPage& page = *job.page;
  GtkPaperSize* paper =
      gtk_paper_size_new_custom("zelmora", "ZelMora", page.width_mm, page.height_mm, GTK_UNIT_MM);
  GtkPageSetup* setup = gtk_page_setup_new();
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_paper_size(setup, paper);
  // One margin applies to all four sides: a page 210 mm wide with a margin of 10 mm leaves 190 mm
  // for the content.
  gtk_page_setup_set_top_margin(setup, page.margin_mm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, page.margin_mm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, page.margin_mm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, page.margin_mm, GTK_UNIT_MM);
  gtk_paper_size_free(paper);
  return setup;
}

void start_next_print() {
  // Both queue_print and finish_print schedule this, so surplus calls are normal. With two jobs
  // queued at once, the first call starts job 1, the second returns here, and job 1's finish_print
  // schedules the call that starts job 2.
  if (g_state->printing || g_state->print_queue.empty()) return;
  std::unique_ptr<PrintJob> job = std::move(g_state->print_queue.front());
  g_state->print_queue.pop_front();
  // Set before the view check because finish_print clears it on every path; the queue moves on
  // even when this job cannot print.
  g_state->printing = true;
  auto view = g_state->views.find(job->view);
  // The view may have been closed while the job waited in the queue.
  if (view == g_state->views.end()) {
    job->error = "the web view is gone";
    return finish_print(std::move(job));
  }
  GtkWidget* window = view->second.window;  // parent of the print dialog

  GtkPrintSettings* settings = gtk_print_settings_new();
  // The paper goes into both objects: the settings describe it to the printer, while the page
  // setup also carries the margins.
  if (GtkPageSetup* setup = page_setup_of(*job)) {
    gtk_print_settings_set_paper_size(settings, gtk_page_setup_get_paper_size(setup));
    gtk_print_settings_set_orientation(settings, GTK_PAGE_ORIENTATION_PORTRAIT);
    webkit_print_operation_set_page_setup(job->operation, setup);
    g_object_unref(setup);
  }
  const bool to_pdf = !g_state->options.print_to_pdf_dir.empty();
  if (to_pdf) {
    // The process id keeps several running hosts from colliding in one folder, and the counter
    // separates the prints of one host: process 4711 writes print-4711-1.pdf, then
    // print-4711-2.pdf.
    const std::string base = g_state->options.print_to_pdf_dir + "/print-" +
                             std::to_string(getpid()) + "-" +
                             std::to_string(++g_state->print_count);
    // Written under a temporary name and renamed when done, so a reader never sees half a file.
    job->part_path = base + ".part";
    job->pdf_path = base + ".pdf";
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gchar* uri = g_filename_to_uri(job->part_path.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
  }
  webkit_print_operation_set_print_settings(job->operation, settings);
  g_object_unref(settings);

  WebKitPrintOperation* operation = job->operation;
  // Ownership leaves the unique_ptr before printing starts, because "finished" may free the job at
  // any time after that. The operation pointer was copied above for the same reason.
  PrintJob* running = job.release();  // owned by the signal handlers from here on
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), running);
  g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), running);
  if (to_pdf) {
    // Prints with the settings above and shows no dialog; the result arrives through the signals.
    webkit_print_operation_print(operation);
  } else if (webkit_print_operation_run_dialog(operation, GTK_WINDOW(window)) ==
             WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    // A cancelled dialog prints nothing and emits no "finished".
    g_signal_handlers_disconnect_by_data(operation, running);
    // With the handlers disconnected, nothing else owns the job. A cancelled print has no error
    // set, so its caller sees it as finished without failure.
    finish_print(std::unique_ptr<PrintJob>(running));
  }
}

void queue_print(std::unique_ptr<PrintJob> job) {
  g_state->print_queue.push_back(std::move(job));
  // Started on a later turn: a page's print call must return before its pages are rendered.
  on_ui_thread([] {
    if (g_state) start_next_print();
  });
}

// The page's own window.print(): printed to PDF through the queue, else WebKit's dialog.
gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) {
  // FALSE lets WebKit go on with its own dialog, TRUE below tells it the print is taken over. In
  // the dialog case the page's print does not pass through the queue.
  if (g_state->options.print_to_pdf_dir.empty()) return FALSE;
  auto job = std::make_unique<PrintJob>();
  // WebKit owns the operation only for the signal, so the job needs a reference of its own to
  // print later.
  job->operation = WEBKIT_PRINT_OPERATION(g_object_ref(operation));
  job->view = view;
  queue_print(std::move(job));
  return TRUE;
}

// ---- windows and views --------------------------------------------------------------------------

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // Committed is the point where the new document replaces the old one. Earlier events may still
  // end without a change of page, and the old page's channels must keep working until then.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto it = g_state->views.find(view);
  if (it != g_state->views.end()) ++it->second.generation;
}

// The single place where a view leaves the map. Channels, waiting prints and queued calls notice a
// closed view by not finding it there.
void on_window_destroy(GtkWidget*, gpointer data) {
  g_state->views.erase(static_cast<WebKitWebView*>(data));
  if (g_state->automation_view == data) g_state->automation_view = nullptr;
  // Closing the last window ends the program. During the teardown in run() the loop has already
  // returned, so running is false and there is nothing to quit.
  if (g_state->views.empty() && g_state->running) gtk_main_quit();
}

// Handles the page closing itself: destroying the window runs on_window_destroy, which does the
// bookkeeping.
void on_view_close(WebKitWebView* view, gpointer) {
  auto it = g_state->views.find(view);
  if (it != g_state->views.end()) gtk_widget_destroy(it->second.window);
}

// Builds the script setup of one view. Everything is injected at document start, so it is in place
// before the page's own scripts, and only into the top frame, so embedded frames get no bridge.
WebKitUserContentManager* new_content_manager() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // A null world means the page's own script world; a name selects an isolated one that shares
  // only the DOM with the page.
  auto add = [manager](const char* source, const char* world) {
    WebKitUserScript* script =
        world
            ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager holds its own reference to the script.
    webkit_user_script_unref(script);
  };
  add(kPageBridgeScript, nullptr);
  add(kRelayScript, kBridgeWorld);
  add(kLinkInterceptionScript, nullptr);
  // Only the isolated world sees the handler, so no frame's page scripts can post to it.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandler,
                                                                         kBridgeWorld);
  return manager;
}

// Benchmarks learn when the entry page reached DOMContentLoaded from one line on stderr.
void on_startup_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  std::fprintf(stderr, "zelmora: DOMContentLoaded\n");
  std::fflush(stderr);
}

void add_startup_report(WebKitUserContentManager* manager) {
  // A world of its own keeps the "startup" handler out of reach of page scripts and apart from the
  // command bridge.
  static constexpr char kWorld[] = "zelmora-startup";
  WebKitUserScript* script = webkit_user_script_new_for_world(
      kStartupReportScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, "startup", kWorld);
  g_signal_connect(manager, "script-message-received::startup", G_CALLBACK(on_startup_message),
                   nullptr);
}

// Creates a view with its own content manager and shows it in a new window without loading
// anything; the caller or the automation driver navigates it.
WebKitWebView* open_window() {
  WebKitUserContentManager* manager = new_content_manager();
  if (g_state->options.report_startup) add_startup_report(manager);
  // These properties can be set only at construction, so the context, the scripts and the
  // automation flag must all be known here.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", g_state->context, "user-content-manager", manager,
      "is-controlled-by-automation", g_state->options.automation ? TRUE : FALSE, nullptr));
  // The view now holds the manager, which keeps the pointer valid for the connection below.
  g_object_unref(manager);
  // Since each view has its own manager, the view passed as user data is the one the message came
  // from.
  g_signal_connect(manager, "script-message-with-reply-received::zelmora",
                   G_CALLBACK(on_script_message), view);
  g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, config::kWindowLabel);
  gtk_window_set_title(GTK_WINDOW(window), config::kWindowTitle);
  gtk_window_set_default_size(GTK_WINDOW(window), config::kWindowWidth, config::kWindowHeight);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), view);
  // Must be in the map before a page can call in: make_channel and request_print turn away views
  // they cannot find. The first committed load raises the generation to 1.
  g_state->views[view] = ViewState{window, 0};
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return view;
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer) {
  // The first request gets the window run() already opened, so a session does not start with an
  // unused extra window. Later requests open new ones.
  if (g_state->automation_view) {
    WebKitWebView* view = g_state->automation_view;
    g_state->automation_view = nullptr;
    return view;
  }
  return open_window();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, config::kProductName);
  webkit_application_info_set_version(info, 0, 1, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), nullptr);
}

// An unusable certificate is logged and skipped, so one bad entry does not keep the others from
// being accepted or the host from starting.
void allow_certificate(WebKitWebContext* context, const std::string& host, const std::string& pem) {
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_pem(pem.c_str(), -1, &error);
  if (!certificate) {
    g_warning("trusted certificate of %s is unusable: %s", host.c_str(), error->message);
    g_error_free(error);
    return;
  }
  webkit_web_context_allow_tls_certificate_for_host(context, certificate, host.c_str());
  g_object_unref(certificate);
}

// Sets up storage, the asset scheme, trusted certificates and automation before a view exists, so
// the first load already finds them in place. The caller owns the context.
WebKitWebContext* new_context() {
  const std::string base = std::string(g_get_user_data_dir()) + "/" + config::kIdentifier;
  const std::string cache = base + "/webkit-cache";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_register_uri_scheme(context, config::kAssetScheme, serve_scheme_request,
                                         nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marks pages of the scheme as a secure origin, which many web APIs require, and below lets them
  // make cross-origin requests under the CORS rules.
  webkit_security_manager_register_uri_scheme_as_secure(security, config::kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::kAssetScheme);
  for (const auto& [host, pem] : g_state->options.trusted_certificates)
    allow_certificate(context, host, pem);
  if (g_state->options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
  return context;
}

}  // namespace

std::optional<std::string> parse_options(int argc, char** argv, Options& options) {
  // Starts at 1 to skip the program name. Options read before an error stay set, so the caller
  // must look at the returned text before using them.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--report-startup") {
      options.report_startup = true;
    } else if (arg == "--print-to-pdf") {
      // The folder is the next argument; the increment below consumes it, so it is not read as an
      // option itself.
      if (i + 1 >= argc) return "--print-to-pdf needs a folder";
      const std::string dir = argv[++i];
      std::error_code ec;
      // The error_code overload reports an unreadable path as not a folder instead of throwing.
      if (!std::filesystem::is_directory(dir, ec))
        return "--print-to-pdf: " + dir + " is not a folder";
      // Kept absolute: the print's output address must be a file URI, which a relative path
      // cannot form, and GTK then writes to its default file instead.
      options.print_to_pdf_dir = std::filesystem::absolute(dir, ec).string();
      if (ec) return "--print-to-pdf: " + dir + ": " + ec.message();
    } else {
      return "unknown option " + arg;
    }
  }
  return std::nullopt;
}

// Copies both texts into the queued function, since the caller's strings may be gone when it runs.
void trust_certificate(const std::string& host, const std::string& pem) {
  on_ui_thread([host, pem] {
    if (g_state && g_state->context) allow_certificate(g_state->context, host, pem);
  });
}

RunResult run(bridge::Dispatcher& dispatcher, std::span<const assets::AssetEntry> assets,
              const Options& options) {
  // Unlike gtk_init, this returns when there is no display instead of ending the process, so the
  // caller gets an error text.
  if (!gtk_init_check(nullptr, nullptr)) return RunResult{1, false, "cannot open the display"};
  HostState state;
  state.dispatcher = &dispatcher;
  state.assets = assets;
  state.options = options;
  // Must precede new_context and open_window, which read the options and the context through it.
  g_state = &state;
  dispatcher.set_channel_factory(make_channel);

  state.context = new_context();
  WebKitWebView* view = open_window();
  if (options.automation) {
    state.automation_view = view;  // the driver navigates it
  } else {
    const std::string entry = std::string(config::kAssetOrigin) + "/" + config::kEntryPage;
    webkit_web_view_load_uri(view, entry.c_str());
  }
  state.running = true;
  gtk_main();
  state.running = false;
  // Iterates over a copy because each destroy runs on_window_destroy, which erases from the
  // original map. g_state must still be set for the same handler.
  for (auto& [v, s] : std::map(state.views)) gtk_widget_destroy(s.window);
  // Jobs still waiting are answered; a running one belongs to its operation's signals.
  for (auto& job : state.print_queue)
    if (job->done) job->done("the event loop has ended");
  state.print_queue.clear();
  g_object_unref(state.context);
  RunResult result{state.exit_code, state.restart, std::nullopt};
  // From here on, late callbacks and calls to quit(), restart() or request_print() find no host
  // and back out.
  g_state = nullptr;
  return result;
}

// Records the code at once but leaves the loop on a later turn, so functions queued before this
// call still run first. Outside the loop it does nothing.
void quit(int code) {
  if (!g_state || !g_state->running) return;
  g_state->exit_code = code;
  on_ui_thread([] {
    if (g_state && g_state->running) gtk_main_quit();
  });
}

void restart() {
  if (!g_state || !g_state->running) return;
  // Set before quit(), which only stores the exit code and ends the loop; run() hands both values
  // to its caller.
  g_state->restart = true;
  quit(0);
}

void request_print(bridge::WebViewHandle webview, std::optional<bridge::PrintPage> page,
                   bridge::PrintDone done) {
  auto* view = static_cast<WebKitWebView*>(webview.native);
  if (!g_state || !g_state->running) return done("the event loop has ended");
  // The state is tested again inside the queued function, because the loop may have ended or the
  // view closed since the call.
  on_ui_thread([view, page, done = std::move(done)] {
    if (!g_state) return done("the event loop has ended");
    if (!g_state->views.contains(view)) return done("the web view is gone");
    // The host runs the print operation itself rather than the page's window.print(): it then
    // knows when the print has finished, can give it the paper, and automation views (where
    // WebKit ignores window.print()) print the same way.
    auto job = std::make_unique<PrintJob>();
    job->operation = webkit_print_operation_new(view);
    job->view = view;
    job->page = page;
    job->done = done;
    queue_print(std::move(job));
  });
}

}  // namespace zelmora::platform
