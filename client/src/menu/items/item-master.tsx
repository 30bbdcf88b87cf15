import type { MenuPageProps } from '../menu-page-props';

export default function Page(_props: MenuPageProps) {
  return <div className="p-6 text-muted-foreground">menu_items</div>;
}
