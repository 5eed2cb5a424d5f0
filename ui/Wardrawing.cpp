// Placeholder until the field drawing lands.
