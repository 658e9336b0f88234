// Placeholder until the system services land.
