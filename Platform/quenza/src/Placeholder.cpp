// Filled in by the decoder sources.
