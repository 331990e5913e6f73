// Owns the precompiled Qt header that every library built on the widgets shares.
