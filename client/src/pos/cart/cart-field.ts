/** The look of the cart panel's plain fields (phone, guest, table, address, note, flat discount). */
export const kCartInput =
  'w-full rounded-md border border-border bg-background px-2 py-1.5 text-sm outline-none focus:ring-2 focus:ring-primary';
