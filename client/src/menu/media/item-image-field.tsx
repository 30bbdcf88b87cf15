/** A dish's picture: shows the stored one and uploads a new one. */
export function ItemImageField(_props: { itemId: number }) {
  return null;
}
