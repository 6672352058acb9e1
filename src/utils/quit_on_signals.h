#pragma once

// SIGTERM and SIGINT end the application's event loop, through a socket the
// handler writes one byte to (the only safe thing to do in a handler), so the
// program's own clean-up after exec() runs. Call once, after the
// QCoreApplication exists.
void quitOnSignals();
