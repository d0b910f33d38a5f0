// The scene around tavrine for the end-to-end tests on a virtual X server: a window of one colour
// for the panel to stand over, the screen's pixels, and a compositing manager's claim on the screen.
//
//   x11-scene-helper backdrop RRGGBB TITLE     maps a window of that colour as large as the screen,
//                                             named TITLE; runs until it is killed
//   x11-scene-helper typing TITLE             maps a window as large as the screen, named TITLE, that
//                                             prints each line typed into it at Return; runs until it
//                                             is killed
//   x11-scene-helper capture FILE [X,Y ...]   saves the screen as a PNG file and prints the colour of
//                                             each point as RRGGBB, one line each
//   x11-scene-helper claim-compositor         owns the screen's _NET_WM_CM_S<n> selection, as a
//                                             compositing manager does (without compositing), prints
//                                             "claimed" and runs until it is killed
//   x11-scene-helper keep-clipboard           takes the clipboard whenever it is left without an
//                                             owner, as XWayland's clipboard manager does under weston
//                                             (and serves nothing); prints "watching" once it watches,
//                                             then "took" at each take, and runs until it is killed

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

int fail(const std::string& message) {
    std::fprintf(stderr, "x11-scene-helper: %s\n", message.c_str());
    return 1;
}

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Runs until the server closes the connection (the process is killed before).
int waitForever(xcb_connection_t* c) {
    while (xcb_generic_event_t* event = xcb_wait_for_event(c))
        std::free(event);
    return 0;
}

int backdrop(xcb_connection_t* c, const xcb_screen_t& screen, const QString& color, const QString& title) {
    bool ok = false;
    const std::uint32_t pixel = color.toUInt(&ok, 16);
    if (!ok || color.size() != 6)
        return fail("the colour is six hexadecimal digits, RRGGBB");
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen.root, 0, 0, screen.width_in_pixels,
                      screen.height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const QByteArray name = title.toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(name.size()), name.constData());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(name.size()), name.constData());
    static const char windowClass[] = "x11-scene-helper\0X11SceneHelper";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof windowClass, windowClass);
    xcb_map_window(c, window);
    xcb_flush(c);
    return waitForever(c);
}

// A window the user types into, as into a terminal: each line goes to standard output at Return.
class TypingWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), QColor(0x30, 0x30, 0x60));
        painter.setPen(Qt::white);
        painter.drawText(QRect(QPoint(), size()), Qt::AlignCenter, line_);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            std::printf("%s\n", line_.toUtf8().constData());
            std::fflush(stdout);
            line_.clear();
        } else {
            line_ += event->text();
        }
        update();
    }

private:
    QString line_;
};

int typing(int argc, char** argv, const QString& title) {
    QGuiApplication application(argc, argv);
    TypingWindow window;
    window.setTitle(title);
    window.setGeometry(application.primaryScreen()->geometry());
    window.show();
    return application.exec();
}

int capture(xcb_connection_t* c, const xcb_screen_t& screen, const QString& file, const QStringList& points) {
    if (screen.root_depth != 24)
        return fail("the screen's depth is " + std::to_string(screen.root_depth) + ", not 24");
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_get_image_reply_t> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen.root, 0, 0,
                                          screen.width_in_pixels, screen.height_in_pixels, ~0u),
                            &error),
        &std::free);
    if (!image) {
        std::free(error);
        return fail("the server gave no picture of the screen");
    }
    const int width = screen.width_in_pixels;
    const int height = screen.height_in_pixels;
    if (xcb_get_image_data_length(image.get()) != width * height * 4)
        return fail("the screen's pixels are not 32 bits each");
    // Depth 24 in 32-bit pixels: what Qt calls RGB32 in the server's byte order, little-endian here.
    const QImage screenImage =
        QImage(xcb_get_image_data(image.get()), width, height, width * 4, QImage::Format_RGB32).copy();
    if (!screenImage.save(file, "PNG"))
        return fail("cannot write " + file.toStdString());
    for (const QString& point : points) {
        const QStringList xy = point.split(u',');
        bool xOk = false;
        bool yOk = false;
        const int x = xy.value(0).toInt(&xOk);
        const int y = xy.size() == 2 ? xy[1].toInt(&yOk) : 0;
        if (!xOk || !yOk || !screenImage.rect().contains(x, y))
            return fail("not a point on the screen: " + point.toStdString());
        std::printf("%06X\n", screenImage.pixel(x, y) & 0xFFFFFF);
    }
    return 0;
}

int claimCompositor(xcb_connection_t* c, const xcb_screen_t& screen, int screenNumber) {
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen.root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selection = atom(c, "_NET_WM_CM_S" + std::to_string(screenNumber));
    xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    ReplyPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    if (!owner || owner->owner != window)
        return fail("another client owns the compositing manager's selection");
    std::printf("claimed\n");
    std::fflush(stdout);
    return waitForever(c);
}

int keepClipboard(xcb_connection_t* c, const xcb_screen_t& screen) {
    ReplyPtr<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr), &std::free);
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!version || !xfixes || !xfixes->present)
        return fail("the X server has no XFIXES extension");
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen.root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom(c, "CLIPBOARD");
    xcb_xfixes_select_selection_input(c, window, clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    std::printf("watching\n");
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            if (notify->owner == XCB_NONE) {
                xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
                xcb_flush(c);
                std::printf("took\n");
                std::fflush(stdout);
            }
        } else if (type == XCB_SELECTION_REQUEST) {
            // Nothing to give: the requestor hears so at once.
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            xcb_selection_notify_event_t refusal{};
            refusal.response_type = XCB_SELECTION_NOTIFY;
            refusal.time = request->time;
            refusal.requestor = request->requestor;
            refusal.selection = request->selection;
            refusal.target = request->target;
            refusal.property = XCB_NONE;
            xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&refusal));
            xcb_flush(c);
        }
        std::free(event);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c))
        return fail("cannot connect to the X server");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t& screen = *screens.data;

    const QString command = arguments.value(0);
    int status = 0;
    if (command == u"backdrop" && arguments.size() == 3)
        status = backdrop(c, screen, arguments[1], arguments[2]);
    else if (command == u"typing" && arguments.size() == 2)
        status = typing(argc, argv, arguments[1]);
    else if (command == u"capture" && arguments.size() >= 2)
        status = capture(c, screen, arguments[1], arguments.mid(2));
    else if (command == u"claim-compositor" && arguments.size() == 1)
        status = claimCompositor(c, screen, screenNumber);
    else if (command == u"keep-clipboard" && arguments.size() == 1)
        status = keepClipboard(c, screen);
    else
        status = fail("usage: x11-scene-helper backdrop RRGGBB TITLE | typing TITLE | capture FILE [X,Y ...] "
                      "| claim-compositor "
                      "| keep-clipboard");
    xcb_disconnect(c);
    return status;
}
