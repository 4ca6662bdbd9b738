"""Procedural drawing of the panel's embedded pictures; make_artwork.py is the entry point.

Nothing here keeps state between calls: the panel read from the control table
is passed to whatever draws from it, and every noise source is seeded where it
is drawn, so runs are deterministic."""
