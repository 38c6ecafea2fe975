// Placeholder until the playlist window lands.
