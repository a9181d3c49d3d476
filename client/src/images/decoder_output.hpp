#pragma once

namespace images {

// The decoder libraries beneath Qt's image readers print on standard error by
// themselves, past Qt's message handler: libpng its errors ("libpng error: Read
// Error"), libtiff its errors and warnings. A picture that cannot be decoded is silent,
// so they are told to say nothing, once, before the first decode. Safe on any thread.
void silence_decoder_libraries();

}  // namespace images
