// Placeholder until the file-information reader lands.
